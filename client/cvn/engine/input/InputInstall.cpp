// The engine root's input installation, filled with the real input service and sound.
#include "client/cvn/engine/input/InputInstall.h"

#include <memory>

#include "client/cvn/engine/core/GameEngine.h"
#include "client/cvn/engine/input/Joystick.h"
#include "client/cvn/engine/input/Keyboard.h"
#include "client/cvn/engine/input/Mouse.h"
#include "client/cvn/engine/sound/Sound.h"

namespace Vorn {
namespace {

// Controllers created by the installation and not yet handed to the input service.
struct Pending {
  std::unique_ptr<CKeyboard> keyboard;
  std::unique_ptr<CMouse> mouse;
  std::unique_ptr<CJoy> joy;
};
// The seams below are separate lambdas that capture nothing, so a function-local static carries
// the controllers from createControllers to addController.
Pending& pending() {
  static Pending p;
  return p;
}

}  // namespace

void InstallInputSeams() {
  // Only the input and sound members are set; the device, overlay and frame seams have to be
  // filled by someone else.
  EngineSeams& s = GetEngineSeams();
  s.initInput = [](plat::WinId window) { return GetInput().Init(window); };
  s.createControllers = [] {
    Pending& p = pending();
    p.keyboard = std::make_unique<CKeyboard>();
    p.mouse = std::make_unique<CMouse>();
    p.joy = std::make_unique<CJoy>();
    // The globals get plain addresses, which stay valid when ownership moves from the pending slot
    // to the input service.
    SetKeyboard(p.keyboard.get());
    SetMouse(p.mouse.get());
    GameEngine::SetJoy(p.joy.get());
  };
  s.addController = [](const std::u16string& name) {
    Pending& p = pending();
    bool ok = false;
    if (name == u"Keyboard") {
      // A refused controller is already destroyed when AddController returns, so the global that
      // still points at it must be cleared. A name other than the three moves nothing and gives
      // false.
      ok = GetInput().AddController(name, std::move(p.keyboard));
      if (!ok) SetKeyboard(nullptr);
    } else if (name == u"Mouse") {
      ok = GetInput().AddController(name, std::move(p.mouse));
      if (!ok) SetMouse(nullptr);
    } else if (name == u"Joy") {
      ok = GetInput().AddController(name, std::move(p.joy));  // the engine forgets a failed one
    }
    return ok;
  };
  // A true result from the controller sends the message on to the default procedure. Without a
  // keyboard the answer is false, while the mouse seam below answers true.
  s.keyboardMessage = [](plat::WinId w, uint32_t m, uintptr_t wp, intptr_t lp) {
    CKeyboard* k = GetKeyboard();
    return k ? k->OnWindowMessage(w, m, wp, lp) : false;
  };
  s.mouseMessage = [](plat::WinId w, uint32_t m, uintptr_t wp, intptr_t lp) {
    CMouse* mouse = GetMouse();
    return mouse ? mouse->OnWindowMessage(w, m, wp, lp) : true;
  };
  s.updateInput = [] { GetInput().Update(); };
  s.createSound = [] { GetSound(new CDSound); };
  s.deleteSound = [] { DeleteSound(); };
}

}  // namespace Vorn
