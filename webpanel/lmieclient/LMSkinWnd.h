// The panel's small window-class family. Each object keeps itself in its window's user
// data and puts the family's shared procedure in front of the window's own; its
// dispatcher OnMessage hands the messages it knows to virtual handlers, and everything
// it answers with kPassOn goes to the previous procedure.
//  - LMSkinWnd: a window with a skin bitmap drawn as its background, optionally shaped
//    by the bitmap (pixels of the transparent colour are cut out of the window);
//  - LMSkinButton: a standard push button drawn from a strip of four frames (normal,
//    hot, pressed, disabled) that follows the mouse;
//  - LMSkinPanel: a window of the class "PNLMPANEL" that hands commands, colour requests
//    and the Enter key to its parent.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/canvas/Bitmap.h"
#include "platform/canvas/Canvas.h"
#include "platform/window/WindowSystem.h"

// What a handler answers for "not mine": the previous procedure runs.
inline constexpr intptr_t kPassOn = 0xFFFFF;

class LMSkinWnd {
 public:
  LMSkinWnd() = default;
  LMSkinWnd(const LMSkinWnd&) = delete;
  LMSkinWnd& operator=(const LMSkinWnd&) = delete;
  // Deletes the skin and destroys the window.
  virtual ~LMSkinWnd();

  virtual bool Create(uint32_t style, const std::u16string& cls, const std::u16string& title,
                      const plat::Rect& rect, plat::WinId parent, int id);
  virtual bool Create(uint32_t style, const std::u16string& cls, const std::u16string& title, int x, int y,
                      int width, int height, plat::WinId parent, int id);
  virtual bool CreateEx(uint32_t exStyle, uint32_t style, const std::u16string& cls,
                        const std::u16string& title, const plat::Rect& rect, plat::WinId parent, int id);
  // Creates the window, then subclasses it; false when it cannot be created.
  virtual bool CreateEx(uint32_t exStyle, uint32_t style, const std::u16string& cls,
                        const std::u16string& title, int x, int y, int width, int height, plat::WinId parent,
                        int id);
  virtual bool SetText(const std::u16string& text);
  virtual int GetText(char16_t* buffer, int size);
  virtual void Show(bool show);
  virtual void Enable(bool enable);
  virtual bool IsVisible();
  virtual plat::WinId GetHandle() { return hwnd_; }
  virtual plat::WinId GetParentHandle() { return parent_; }
  virtual void SetFont(uintptr_t font, bool redraw);
  virtual void SetFocus();
  // Loads a BMP file (narrow path); the old skin goes and the window is unshaped first.
  virtual bool LoadSkin(const std::string& path);
  virtual void SetSkin(std::unique_ptr<plat::gfx::Bitmap> bitmap);
  // True with a skin computes the window's shape; true without one stays false; false
  // leaves the shape as it is.
  virtual void SetShaped(bool shaped);
  virtual void SetTransparentColor(plat::gfx::Colour colour) { transparent_ = colour; }
  virtual intptr_t OnMessage(uint32_t code, uintptr_t wParam, intptr_t lParam);
  virtual intptr_t OnEraseBackground(plat::gfx::Canvas* dc);
  virtual intptr_t OnCtlColor(plat::gfx::Canvas* dc, plat::WinId control, int kind);
  virtual void OnRButtonDown(uint32_t keys, int x, int y);
  virtual void OnMouseMove(uint32_t keys, int x, int y);
  virtual void OnMouseHover(uint32_t keys, int x, int y);
  virtual void OnMouseLeave(uint32_t keys, int x, int y);
  virtual void OnLButtonDown(uint32_t keys, int x, int y);
  virtual void OnLButtonUp(uint32_t keys, int x, int y);
  virtual void OnChar(uint32_t code, uint32_t repeat, intptr_t lParam);
  virtual void OnActivate(uint32_t state, plat::WinId other, bool minimised);

  bool IsShaped() const { return shaped_; }
  bool SkinLoaded() const { return skinLoaded_; }
  const plat::gfx::Bitmap* Skin() const { return skin_.get(); }
  plat::gfx::Colour TransparentColor() const { return transparent_; }

 protected:
  // The previous procedure with the message as it came.
  intptr_t PassOn(uint32_t code, uintptr_t wParam, intptr_t lParam);
  // Computes the window region from the skin and sets it.
  void ApplyShape();

  plat::WinId parent_ = 0;
  plat::WinId hwnd_ = 0;
  int x_ = 0, y_ = 0, width_ = 0, height_ = 0;
  int id_ = 0;
  plat::WndProc prevProc_ = nullptr;
  bool shaped_ = false;
  plat::gfx::Colour transparent_ = 0xFF00FF;
  bool skinLoaded_ = false;
  std::unique_ptr<plat::gfx::Bitmap> skin_;

 private:
  static intptr_t SharedProc(plat::WinId win, uint32_t code, uintptr_t wParam, intptr_t lParam);
  void Detach();
};

class LMSkinButton : public LMSkinWnd {
 public:
  enum State { kNormal = 0, kHot = 1, kPressed = 2, kDisabled = 3 };

  ~LMSkinButton() override;
  // After loading: owner-drawn, one frame (a quarter of the strip) wide, as high as it.
  bool LoadSkin(const std::string& path) override;
  intptr_t OnEraseBackground(plat::gfx::Canvas* dc) override;
  void OnMouseMove(uint32_t keys, int x, int y) override;
  void OnMouseHover(uint32_t keys, int x, int y) override;
  void OnMouseLeave(uint32_t keys, int x, int y) override;
  void OnLButtonDown(uint32_t keys, int x, int y) override;
  void OnLButtonUp(uint32_t keys, int x, int y) override;
  // A visible standard push button, child of the parent.
  virtual bool CreateButton(const std::u16string& caption, const plat::Rect& rect, plat::WinId parent,
                            int id);
  virtual bool CreateButton(const std::u16string& caption, int x, int y, int width, int height,
                            plat::WinId parent, int id);

  int GetState() const { return state_; }

 private:
  void SetState(int state);
  int state_ = kNormal;
};

class LMSkinPanel : public LMSkinWnd {
 public:
  ~LMSkinPanel() override;
  // Commands (wParam within 16 bits) are posted to the parent.
  intptr_t OnMessage(uint32_t code, uintptr_t wParam, intptr_t lParam) override;
  // Colour requests are the parent's to answer.
  intptr_t OnCtlColor(plat::gfx::Canvas* dc, plat::WinId control, int kind) override;
  // Enter goes to the parent.
  void OnChar(uint32_t code, uint32_t repeat, intptr_t lParam) override;
  virtual bool CreatePanel(uint32_t style, const std::u16string& title, int x, int y, int width, int height,
                           plat::WinId parent);
  virtual bool CreatePanel(uint32_t style, const std::u16string& title, const plat::Rect& rect,
                           plat::WinId parent);
  // Registers "PNLMPANEL" when needed, creates the window and runs OnCreate; true when
  // that gives 0 or more.
  virtual bool CreatePanelEx(uint32_t exStyle, uint32_t style, const std::u16string& title, int x, int y,
                             int width, int height, plat::WinId parent);
  virtual bool CreatePanelEx(uint32_t exStyle, uint32_t style, const std::u16string& title,
                             const plat::Rect& rect, plat::WinId parent, int id);
  virtual int OnCreate() { return 0; }

 protected:
  intptr_t brush_ = 0;  // the null brush
};

inline constexpr char16_t kPanelClass[] = u"PNLMPANEL";
