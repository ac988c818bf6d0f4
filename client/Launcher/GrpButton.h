// The launcher's picture buttons: a button drawn from four bitmaps (normal, pressed,
// hover, disabled), any of which may be missing (that state then draws nothing). It
// follows the mouse to show the hover picture, keeps its own check state, and as a
// radio button clears the other picture buttons of its group when it is pressed.
#pragma once

#include "platform/canvas/Bitmap.h"
#include "platform/ui/Controls.h"

class CGrpButton : public plat::ui::Button {
 public:
  enum State { kNormal = 0, kPressed = 1, kHover = 2, kDisabled = 3 };

  void SetBitmap(State state, plat::gfx::Bitmap bitmap);
  const plat::gfx::Bitmap& GetBitmap(State state) const { return bitmaps_[state]; }

  int getCheck() const override { return check_; }
  // Stores 0 or 1 and repaints when it changed.
  void setCheck(int check) override;

  bool IsHover() const { return hover_; }
  bool IsRadio() const { return radio_; }

 protected:
  // Remembers the auto radio style, then makes the button owner-drawn.
  void onSubclassed() override;
  intptr_t windowProc(uint32_t code, uintptr_t wParam, intptr_t lParam) override;
  virtual void DrawItem(const plat::DrawItem& item);

 private:
  void ClearGroup();

  plat::gfx::Bitmap bitmaps_[4];
  bool hover_ = false;
  bool tracking_ = false;
  int check_ = 0;
  bool radio_ = false;
};
