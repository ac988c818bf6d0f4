// The service-panel SDK as the panel library uses it: the entry that makes a client
// object (the SDK's unnamed first export, named here), FreeLMClient, and the client's
// login and page-address operations.
#pragma once

#include <cstdint>

// The callback handed to the SDK unchanged at login.
using LMLoginCallback = int32_t (*)(int32_t code, const char* text);

class LMClient;

extern "C" {
// The entry that makes a new client (null when none can be made).
LMClient* LMSdkCreateClient();
void FreeLMClient(LMClient* client);
// The stand-in's behaviour for tests in the same process, over what its configuration
// file says: whether making a client fails, what a login returns, and the page address
// (null: the stand-in's own address of the page).
void LMSdkStubConfigure(bool createFails, int32_t loginResult);
void LMSdkStubSetPageAddress(const char* address);
}

class LMClient {
 public:
  // Logs the account in; negative on failure.
  virtual int32_t Login(int32_t gameId, int32_t third, const char* userName, LMLoginCallback callback) = 0;
  // Writes the zero-terminated address of page (a, b) into buffer (at most *size
  // characters with the terminator); non-zero on success.
  virtual int32_t GetPageAddress(int32_t a, int32_t gameId, int32_t server, int32_t b, int32_t third,
                                 const char* userName, const char* text, char* buffer, int32_t* size) = 0;

 protected:
  virtual ~LMClient() = default;
  friend void FreeLMClient(LMClient*);
};
