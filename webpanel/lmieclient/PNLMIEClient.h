// The service panel that the game client shows from its help button: a skinned window
// inside the game window with a web page from the publisher's service, and the login of
// the player's account with that service. PNLMIEClientGetModule returns the process-wide
// module; the interface is a table of operations in the slot order below.
#pragma once

#include <cstdint>

#include "platform/window/WindowSystem.h"
#include "stubs/panelsdk/LMSdk.h"

class IPNLMIEClient {
 public:
  // Reads the configuration ("./LMConfig.dat" when path is null) and makes the panel
  // window, a child of parent for mode 1 and a pop-up it owns otherwise, hidden. 0 on
  // success, -1 when the configuration cannot be read or is incomplete, -3 when the
  // window cannot be made (its skin, close button or web control included).
  virtual int32_t Init(plat::WinId parent, int32_t mode, const char* configPath) = 0;
  // Logs the account in with the panel's service; 0 on success, -2 on failure.
  virtual int32_t Login(int32_t gameId, int32_t server, int32_t third, const char* userName, const char* text,
                        LMLoginCallback callback) = 0;
  // Shows (going to the service's page (a, b) after a login) or hides the panel; false
  // without a panel.
  virtual bool Show(int32_t a, int32_t b, bool show) = 0;
  virtual bool IsVisible() = 0;
  // false without a panel window.
  virtual bool EnableDrag(bool enabled, bool allowed) = 0;
  virtual bool IsDragEnabled() = 0;
  virtual bool Move(int32_t x, int32_t y) = 0;
  // Screen coordinates; false (outputs untouched) without a panel window.
  virtual bool GetPosition(int32_t* x, int32_t* y) = 0;
  virtual bool Resize(int32_t width, int32_t height) = 0;
  virtual bool GetSize(int32_t* width, int32_t* height) = 0;
  virtual int32_t GetMode() = 0;
  // Lowers the reference count; the module is deleted when the count reaches exactly 0.
  virtual void Release() = 0;
  virtual ~IPNLMIEClient() = default;
  virtual int32_t AddRef() = 0;
  virtual int32_t GetRefCount() = 0;
};

// The process-wide module, created on the first call; adds no reference.
extern "C" IPNLMIEClient* PNLMIEClientGetModule();
