// The launcher's firewall exceptions.
#include "client/Launcher/FirewallProfile.h"

using namespace plat;

// Adds, removes and looks up a program's firewall exception by its image path. Each free function
// gets its own profile from Create, which returns null when there is no current one, and drops it
// on return.
std::unique_ptr<FirewallProfile> FirewallProfile::Create() {
  auto profile = fw::currentProfile();
  if (!profile) return nullptr;
  return std::unique_ptr<FirewallProfile>(new FirewallProfile(std::move(profile)));
}

bool FirewallProfile::IsAuthorized(std::u16string_view imagePath) {
  if (imagePath.empty()) return false;  // an empty path cannot be asked for
  bool enabled = false;
  if (!fw::succeeded(profile_->itemEnabled(imagePath, &enabled))) return false;
  return enabled;
}

// The profile reports the opposite, so the flag is inverted; a failed query counts as allowed.
bool FirewallProfile::ExceptionsAllowed() {
  bool notAllowed = false;
  if (!fw::succeeded(profile_->exceptionsNotAllowed(&notAllowed))) return true;
  return !notAllowed;
}

// An empty path or name yields kOutOfMemory without reaching the profile.
fw::HResult FirewallProfile::AddApplication(std::u16string_view imagePath, std::u16string_view name) {
  if (imagePath.empty() || name.empty()) return fw::kOutOfMemory;
  return profile_->add(imagePath, name);
}

fw::HResult FirewallProfile::RemoveApplication(std::u16string_view imagePath) {
  if (imagePath.empty()) return fw::kOutOfMemory;
  return profile_->remove(imagePath);
}

bool AddFirewallException(std::u16string_view imagePath, std::u16string_view name) {
  auto profile = FirewallProfile::Create();
  return profile && fw::succeeded(profile->AddApplication(imagePath, name));
}

bool RemoveFirewallException(std::u16string_view imagePath) {
  auto profile = FirewallProfile::Create();
  return profile && fw::succeeded(profile->RemoveApplication(imagePath));
}

// With no profile the answer is true, whereas adding and removing then report false. An enabled
// entry still gives false while the profile disallows exceptions.
bool HasFirewallException(std::u16string_view imagePath) {
  auto profile = FirewallProfile::Create();
  if (!profile) return true;
  return profile->IsAuthorized(imagePath) && profile->ExceptionsAllowed();
}
