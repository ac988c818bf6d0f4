// The panel's hold on the service-panel SDK: the SDK client of the logged-in account and
// the values of its login, which the page addresses are asked with.
#pragma once

#include <cstdint>
#include <string>

#include "stubs/panelsdk/LMSdk.h"

class LMSdkClient {
 public:
  LMSdkClient() = default;
  LMSdkClient(const LMSdkClient&) = delete;
  LMSdkClient& operator=(const LMSdkClient&) = delete;
  ~LMSdkClient();

  // A new SDK client (replacing any earlier one) and its login; 0, or -2 when there is
  // no client or it refuses. A refusal keeps the earlier login values.
  int32_t Login(int32_t gameId, int32_t server, int32_t third, const char* userName, const char* text,
                LMLoginCallback callback);
  // The address of page (a, b) after a login; empty before one or when the SDK fails.
  std::string PageAddress(int32_t a, int32_t b);
  bool LoggedIn() const { return loggedIn_; }

 private:
  LMClient* client_ = nullptr;
  int32_t gameId_ = 0;
  int32_t server_ = 0;
  int32_t third_ = 0;
  std::string userName_;
  std::string text_;
  bool loggedIn_ = false;
};

// The process-wide SDK wrapper, made on first use; the module deletes it as it goes.
LMSdkClient& GetLMSdkClient();
void DeleteLMSdkClient();
