// The service-panel SDK stand-in.
#include "stubs/panelsdk/LMSdk.h"

#include <cstdio>
#include <new>

namespace {

bool g_createFails = false;
int32_t g_loginResult = 0;

class StubClient final : public LMClient {
 public:
  int32_t Login(int32_t gameId, int32_t, const char* userName, LMLoginCallback) override {
    if (!userName || !*userName) return -1;
    gameId_ = gameId;
    return g_loginResult;
  }
  int32_t GetPageAddress(int32_t a, int32_t gameId, int32_t area, int32_t b, int32_t, const char* userName,
                         const char*, char* buffer, int32_t* size) override {
    if (!buffer || !size || *size <= 0 || gameId != gameId_) return 0;
    int n = std::snprintf(buffer, static_cast<size_t>(*size),
                          "http://127.0.0.1/lumette/%d/%d?game=%d&area=%d&user=%s", a, b, gameId, area,
                          userName ? userName : "");
    return n > 0 && n < *size ? 1 : 0;
  }

 private:
  int32_t gameId_ = -1;
};

}  // namespace

extern "C" LMClient* LMSdkCreateClient() {
  if (g_createFails) return nullptr;
  return new (std::nothrow) StubClient;
}

void FreeLMClient(LMClient* client) {
  delete client;
}

extern "C" void LMSdkStubConfigure(bool createFails, int32_t loginResult) {
  g_createFails = createFails;
  g_loginResult = loginResult;
}
