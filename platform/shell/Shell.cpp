// Recorded message boxes and shell requests.
#include "platform/shell/Shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/core/Utf.h"
#include "platform/fs/PathMap.h"
#include "platform/text/Case.h"

extern char** environ;

namespace plat {
namespace {

struct State {
  std::mutex m;
  std::vector<MessageBoxRecord> boxes;
  std::vector<ShellRequest> requests;
  std::function<int(const MessageBoxRecord&)> answer;
  std::function<int(const MessageBoxRecord&)> presenter;
  bool echo = true;
};

State& state() {
  static State s;
  return s;
}

bool isUrl(std::u16string_view t) {
  for (std::u16string_view scheme : {u"http:", u"https:", u"mailto:"})
    if (t.size() >= scheme.size() && equalsNoCase(t.substr(0, scheme.size()), scheme)) return true;
  return false;
}

void openUrl(const std::string& url) {
  pid_t pid;
  const char* argv[] = {"xdg-open", url.c_str(), nullptr};
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) == 0) {
    // Reap it in the background; the request's result is not waited for.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
  }
}

}  // namespace

int defaultMessageBoxAnswer(uint32_t flags) {
  static const int buttons[][3] = {
      {kIdOk, kIdOk, kIdOk},      {kIdOk, kIdCancel, kIdCancel}, {kIdAbort, kIdRetry, kIdIgnore},
      {kIdYes, kIdNo, kIdCancel}, {kIdYes, kIdNo, kIdNo},        {kIdRetry, kIdCancel, kIdCancel},
  };
  uint32_t set = flags & 0xF;
  if (set > 5) set = 0;
  uint32_t def = (flags >> 8) & 0xF;
  if (def > 2) def = 0;
  return buttons[set][def];
}

int messageBox(uint32_t owner, std::u16string_view text, std::u16string_view caption, uint32_t flags) {
  MessageBoxRecord rec{owner, std::u16string(text), std::u16string(caption), flags, 0};
  State& s = state();
  std::function<int(const MessageBoxRecord&)> chooser;
  bool echo;
  {
    std::lock_guard<std::mutex> lock(s.m);
    chooser = s.presenter ? s.presenter : s.answer;
    echo = s.echo;
  }
  if (echo) {
    std::string line = "[box] " + utf16ToUtf8(caption) + ": " + utf16ToUtf8(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  rec.answer = chooser ? chooser(rec) : defaultMessageBoxAnswer(flags);
  std::lock_guard<std::mutex> lock(s.m);
  s.boxes.push_back(rec);
  return rec.answer;
}

std::vector<MessageBoxRecord> messageBoxes() {
  std::lock_guard<std::mutex> lock(state().m);
  return state().boxes;
}

void clearMessageBoxes() {
  std::lock_guard<std::mutex> lock(state().m);
  state().boxes.clear();
}

void setMessageBoxAnswers(std::function<int(const MessageBoxRecord&)> answer) {
  std::lock_guard<std::mutex> lock(state().m);
  state().answer = std::move(answer);
}

void setMessageBoxPresenter(std::function<int(const MessageBoxRecord&)> present) {
  std::lock_guard<std::mutex> lock(state().m);
  state().presenter = std::move(present);
}

void setMessageBoxEcho(bool on) {
  std::lock_guard<std::mutex> lock(state().m);
  state().echo = on;
}

bool shellOpen(std::u16string_view verb, std::u16string_view target, std::u16string_view params, int show) {
  ShellRequest r{std::u16string(verb), std::u16string(target), std::u16string(params), show, currentFolder()};
  {
    std::lock_guard<std::mutex> lock(state().m);
    state().requests.push_back(r);
  }
  if (isUrl(target)) {
    const char* allow = std::getenv("CVN_OPEN_URLS");
    if (allow && std::strcmp(allow, "1") == 0) openUrl(utf16ToUtf8(target));
  }
  return true;
}

std::vector<ShellRequest> shellRequests() {
  std::lock_guard<std::mutex> lock(state().m);
  return state().requests;
}

void clearShellRequests() {
  std::lock_guard<std::mutex> lock(state().m);
  state().requests.clear();
}

}  // namespace plat
