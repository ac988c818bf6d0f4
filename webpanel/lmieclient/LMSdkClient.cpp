// The SDK client of the logged-in account.
#include "webpanel/lmieclient/LMSdkClient.h"

#include <cstring>

// Holds one SDK client at a time together with the login values that page addresses are asked
// with; until a login succeeds, PageAddress gives an empty string.
LMSdkClient::~LMSdkClient() {
  if (client_) FreeLMClient(client_);
}

int32_t LMSdkClient::Login(int32_t gameId, int32_t server, int32_t third, const char* userName,
                           const char* text, LMLoginCallback callback) {
  LMClient* client = LMSdkCreateClient();
  if (client_) FreeLMClient(client_);
  client_ = client;
  if (!client_) return -2;
  if (client_->Login(gameId, third, userName, callback) < 0) return -2;
  // Only an accepted login reaches these lines, so a refusal after an earlier success leaves that
  // account's values and loggedIn_ standing, and PageAddress then asks the new client with them.
  gameId_ = gameId;
  server_ = server;
  third_ = third;
  userName_ = userName ? userName : "";
  text_ = text ? text : "";
  loggedIn_ = true;
  return 0;
}

std::string LMSdkClient::PageAddress(int32_t a, int32_t b) {
  if (!loggedIn_ || !client_) return {};
  char buffer[1024] = {};
  int32_t size = 512;
  if (!client_->GetPageAddress(a, gameId_, server_, b, third_, userName_.c_str(), text_.c_str(), buffer,
                               &size))
    return {};
  // Whatever the SDK wrote, the address ends inside the buffer.
  buffer[sizeof buffer - 1] = '\0';
  return buffer;
}

namespace {
LMSdkClient* g_sdk = nullptr;
}

LMSdkClient& GetLMSdkClient() {
  if (!g_sdk) g_sdk = new LMSdkClient;
  return *g_sdk;
}

void DeleteLMSdkClient() {
  delete g_sdk;
  g_sdk = nullptr;
}
