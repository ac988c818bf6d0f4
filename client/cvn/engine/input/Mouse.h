// The mouse controller: turns the game window's mouse messages into queued named events,
// for the world at large ("LB Down") and for the top-most scene node under the pointer
// (its name joined with " LB Down"). It owns the scene node "Mouse" that carries the
// cursor sprite; moving that node keeps, in its overlap list, the names of the nodes
// under the pointer. While a filter is active only the filter's nodes get left- and
// right-button events (a modal dialog).
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <string>

#include "client/cvn/engine/input/Input.h"

namespace Vorn {

class SceneNode;
class MSprite;

class CMouse : public Controller {
 public:
  bool Create(plat::WinId window) override;
  void Update() override {}

  virtual bool OnWindowMessage(plat::WinId window, uint32_t message, uintptr_t wParam, intptr_t lParam);
  virtual bool IsButtonDown(uint32_t vk) const;
  virtual bool IsOver(const std::u16string& name) const;
  virtual std::u16string GetOverName() const;
  virtual int32_t GetX() const { return x_; }
  virtual int32_t GetY() const { return y_; }
  virtual void SetPosition(int32_t x, int32_t y);
  virtual void AddMouseFilter(const std::u16string& name);
  virtual void ClearMouseFilter();

  bool ButtonHeld() const { return held_; }
  SceneNode* CursorNode() const { return cursor_; }

  // Tests may replace the cursor sprite's creation (the default loads "Mouse.XML").
  static void SetCursorFactory(std::function<MSprite*()> factory);

 private:
  bool Passes(const std::u16string& name) const;
  std::u16string TopName() const;
  std::u16string TopAllowedName() const;
  void Buttons(const char16_t* general, const char16_t* node, const char16_t* after, bool filtered, bool down,
               bool up);

  int32_t x_ = 0;
  int32_t y_ = 0;
  SceneNode* cursor_ = nullptr;
  bool held_ = false;
  bool filterActive_ = false;
  std::list<std::u16string> filter_;
  plat::WinId window_ = 0;
};

// The process-wide mouse controller. The engine's input installation installs it (null
// uninstalls it, as when its registration failed); GetMouse returns it, or null.
void SetMouse(CMouse* mouse);
CMouse* GetMouse();

}  // namespace Vorn
