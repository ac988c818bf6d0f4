// The registry of backends and the running backend of the process.
#include "platform/backend/Backend.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/core/Config.h"

namespace plat {
namespace {

// Keeps the known backends sorted by priority and owns the one that is running. Starting first
// stops the current backend, then tries copies of the matching entries until one starts. Callers
// reach the running backend through an atomic pointer, and without one they get a headless
// instance made on first need. One mutex guards the rest of the shared state.
struct Entry {
  std::string name;
  int priority;
  BackendFactory make;
};

struct Registry {
  std::mutex mutex;
  std::vector<Entry> entries;  // highest priority first
  std::unique_ptr<Backend> running;
  std::string runningName;
  std::atomic<Backend*> current{nullptr};
  std::unique_ptr<Backend> fallback;  // the headless backend before any start
};

Registry& registry() {
  // Built on first use, so backends can register from static objects whatever order the source
  // files are initialized in.
  static Registry r;
  return r;
}

constexpr const char* kHeadless = "headless";

std::string joinedNames(const std::vector<Entry>& entries) {
  std::string all;
  for (const auto& e : entries) all += (all.empty() ? "" : ", ") + e.name;
  return all.empty() ? "none" : all;
}

}  // namespace

bool registerBackend(std::string name, int priority, BackendFactory make) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (const auto& e : r.entries)
    if (e.name == name) return false;
  // Inserts before the first lower priority, so equal priorities keep their order of registration.
  auto at =
      std::find_if(r.entries.begin(), r.entries.end(), [&](const Entry& e) { return e.priority < priority; });
  r.entries.insert(at, Entry{std::move(name), priority, std::move(make)});
  return true;
}

BackendRegistration::BackendRegistration(const char* name, int priority, BackendFactory make) {
  if (!registerBackend(name, priority, std::move(make))) {
    std::fprintf(stderr, "platform: two backends are registered as \"%s\"\n", name);
    std::abort();
  }
}

std::vector<std::string> backendNames() {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  std::vector<std::string> names;
  for (const auto& e : r.entries) names.push_back(e.name);
  return names;
}

bool startBackend(std::string_view name, std::string& error) {
  // Comes before the name is checked, so even an unknown name leaves no started backend running.
  stopBackend();
  Registry& r = registry();
  std::vector<Entry> candidates;
  std::string registered;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    for (const auto& e : r.entries)
      if (name.empty() || e.name == name) candidates.push_back(e);
    registered = joinedNames(r.entries);
  }
  if (candidates.empty()) {
    error = name.empty() ? "no platform backend is registered"
                         : "there is no platform backend \"" + std::string(name) +
                               "\" (CVN_PLATFORM may name: " + registered + ")";
    return false;
  }
  // Started outside the lock: a backend's start may use the layer's other services.
  std::string reasons;
  for (const Entry& e : candidates) {
    std::unique_ptr<Backend> b = e.make();
    std::string why;
    // A factory may return null; that counts as a failed start with the reason "cannot start".
    if (b && b->start(why)) {
      std::lock_guard<std::mutex> lock(r.mutex);
      r.running = std::move(b);
      r.runningName = e.name;
      // Published last, once the registry owns the started backend, because backend() reads this
      // pointer without the lock.
      r.current = r.running.get();
      error.clear();
      return true;
    }
    // Collects a reason for each failure, such as "test-broken: no display", joined by semicolons.
    reasons += (reasons.empty() ? "" : "; ") + e.name + ": " + (why.empty() ? "cannot start" : why);
  }
  error = "no platform backend could start (" + reasons + ")";
  return false;
}

bool startConfiguredBackend(std::string& error) {
  return startBackend(config().platform, error);
}

void stopBackend() {
  Registry& r = registry();
  std::unique_ptr<Backend> old;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    // Cleared before the backend stops, so new calls to backend() no longer get it. References
    // handed out earlier end with this function.
    r.current = nullptr;
    r.runningName.clear();
    old = std::move(r.running);
  }
  // Runs outside the lock, so a backend may use the registry while it stops.
  if (old) old->stop();
}

std::string runningBackendName() {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.runningName.empty() ? kHeadless : r.runningName;
}

Backend& backend() {
  Registry& r = registry();
  if (Backend* b = r.current.load()) return *b;
  std::lock_guard<std::mutex> lock(r.mutex);
  // Looks again under the lock, since a backend may have started after the atomic read.
  if (r.running) return *r.running;
  if (!r.fallback) {
    for (const auto& e : r.entries) {
      std::string why;
      if (e.name != kHeadless) continue;
      // Made once and kept apart from a started backend, so stopBackend does not touch it.
      r.fallback = e.make();
      // The lock is held here, so the headless backend's start must not call back into the
      // registry: the mutex is not recursive.
      if (!r.fallback || !r.fallback->start(why)) break;
      return *r.fallback;
    }
    std::fprintf(stderr, "platform: the headless backend is missing or does not start\n");
    std::abort();
  }
  return *r.fallback;
}

}  // namespace plat
