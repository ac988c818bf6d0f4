// The launcher's firewall exceptions: entries in the current firewall profile's list of
// authorised applications, one for the launcher ("Corvane Update") and one for the
// installation folder ("Corvane"). Every failure (no firewall, no rights, no entry)
// becomes a false or failing result; nothing is shown or logged.
#pragma once

#include <memory>
#include <string_view>

#include "platform/fw/Firewall.h"

class FirewallProfile {
 public:
  // The current profile, or null when any step of getting it fails.
  static std::unique_ptr<FirewallProfile> Create();

  // True when the list has an enabled entry for the path.
  bool IsAuthorized(std::u16string_view imagePath);
  // False only when the profile answers that exceptions are not allowed.
  bool ExceptionsAllowed();
  plat::fw::HResult AddApplication(std::u16string_view imagePath, std::u16string_view name);
  plat::fw::HResult RemoveApplication(std::u16string_view imagePath);

 private:
  explicit FirewallProfile(std::unique_ptr<plat::fw::Profile> profile) : profile_(std::move(profile)) {}
  std::unique_ptr<plat::fw::Profile> profile_;
};

// Each obtains a profile of its own.
bool AddFirewallException(std::u16string_view imagePath, std::u16string_view name);
bool RemoveFirewallException(std::u16string_view imagePath);
// True when there is no profile; otherwise true exactly when the entry exists, is
// enabled and the profile allows exceptions.
bool HasFirewallException(std::u16string_view imagePath);

// The entries' names.
inline constexpr std::u16string_view kFirewallNameLauncher = u"Corvane Update";
inline constexpr std::u16string_view kFirewallNameGame = u"Corvane";
