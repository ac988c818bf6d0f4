// Stand-in of the publisher's service-panel SDK. Its configuration file "LMSDK.ini" in
// the current folder (the game's program folder), read as each client is made:
//   [login] result    what a login returns (default 0; negative = refused)
//           create    0 = no client can be made (default 1)
//   [page]  address   the page address; "%d" markers take page a, the game, the server
//                     and page b in this order (default
//                     "http://127.0.0.1/lumette/%d/%d?game=%d&server=%d", a and b first)
// While that file is there, every call is appended to "LMSDK.log" beside it ("Login
// <game> <third> <user>", "PageAddress <a> <game> <server> <b> <third> <user>",
// "FreeLMClient"). A login with an empty user name is refused.
#include "stubs/panelsdk/LMSdk.h"

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>
#include <string>

#include "platform/fs/PathMap.h"
#include "platform/fs/Profile.h"
#include "platform/text/CodePage.h"

namespace {

struct Settings {
  std::u16string folder;  // where the configuration was found, with a trailing backslash; empty: none
  bool create = true;
  int32_t loginResult = 0;
  std::string address;
  // Set by tests in the same process.
  std::optional<bool> createFails;
  std::optional<int32_t> loginOverride;
  std::optional<std::string> addressOverride;
};

Settings& settings() {
  static Settings s;
  return s;
}

// Reads the configuration of the current folder.
void LoadSettings() {
  Settings& s = settings();
  std::u16string folder = plat::currentFolder();
  if (!folder.empty() && folder.back() != u'\\') folder += u'\\';
  const std::u16string ini = folder + u"LMSDK.ini";
  s.folder =
      plat::PathMap::toHost(ini) && std::filesystem::exists(*plat::PathMap::toHost(ini)) ? folder : u"";
  s.create = plat::Profile::readInt(ini, u"login", u"create", 1) != 0;
  s.loginResult = plat::Profile::readInt(ini, u"login", u"result", 0);
  s.address = plat::toCodePage(plat::Profile::read(ini, u"page", u"address", u"", 1024));
}

void Log(const char* format, ...) {
  const Settings& s = settings();
  if (s.folder.empty()) return;
  auto host = plat::PathMap::toHost(s.folder + u"LMSDK.log");
  if (!host) return;
  std::FILE* f = std::fopen(host->c_str(), "ab");
  if (!f) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(f, format, args);
  va_end(args);
  std::fputc('\n', f);
  std::fclose(f);
}

class StubClient final : public LMClient {
 public:
  int32_t Login(int32_t gameId, int32_t third, const char* userName, LMLoginCallback) override {
    Log("Login %d %d %s", gameId, third, userName ? userName : "");
    if (!userName || !*userName) return -1;
    const Settings& s = settings();
    gameId_ = gameId;
    return s.loginOverride ? *s.loginOverride : s.loginResult;
  }

  int32_t GetPageAddress(int32_t a, int32_t gameId, int32_t server, int32_t b, int32_t third,
                         const char* userName, const char*, char* buffer, int32_t* size) override {
    Log("PageAddress %d %d %d %d %d %s", a, gameId, server, b, third, userName ? userName : "");
    if (!buffer || !size || *size <= 0 || gameId != gameId_) return 0;
    const Settings& s = settings();
    std::string text;
    if (!s.addressOverride && s.address.empty()) {
      char own[256];
      std::snprintf(own, sizeof own, "http://127.0.0.1/lumette/%d/%d?game=%d&server=%d", a, b, gameId,
                    server);
      text = own;
    } else {
      // The "%d" markers take a, the game, the server and b; other text stays as written.
      const std::string& configured = s.addressOverride ? *s.addressOverride : s.address;
      const int32_t values[] = {a, gameId, server, b};
      size_t next = 0;
      for (size_t i = 0; i < configured.size(); ++i) {
        if (configured.compare(i, 2, "%d") == 0 && next < 4) {
          text += std::to_string(values[next++]);
          ++i;
        } else {
          text += configured[i];
        }
      }
    }
    if (text.size() + 1 > size_t(*size)) return 0;
    std::snprintf(buffer, size_t(*size), "%s", text.c_str());
    return 1;
  }

 private:
  int32_t gameId_ = -1;
};

}  // namespace

extern "C" LMClient* LMSdkCreateClient() {
  LoadSettings();
  const Settings& s = settings();
  const bool fails = s.createFails ? *s.createFails : !s.create;
  if (fails) return nullptr;
  return new (std::nothrow) StubClient;
}

void FreeLMClient(LMClient* client) {
  if (!client) return;
  Log("FreeLMClient");
  delete client;
}

extern "C" void LMSdkStubConfigure(bool createFails, int32_t loginResult) {
  Settings& s = settings();
  s.createFails = createFails;
  s.loginOverride = loginResult;
}

extern "C" void LMSdkStubSetPageAddress(const char* address) {
  Settings& s = settings();
  if (address)
    s.addressOverride = address;
  else
    s.addressOverride.reset();
}
