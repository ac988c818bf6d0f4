// Dialogs made from templates: the window and its controls (positions in dialog units
// of the template's font, sibling order as in the template), the dialog keys (Tab and
// Shift+Tab through the tab stops, Enter for the focused or default push button, Esc
// for Cancel), and the modal loop, which takes and dispatches messages, paints, and
// waits on the window model until the dialog ends. A class derived from Dialog handles
// what it needs in the on... operations; messages it leaves go to the dialog class's
// default handling (background, colours, owner-drawn items sent back to their control).
#pragma once

#include <cstdint>
#include <string>

#include "platform/canvas/Canvas.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Wnd.h"

namespace plat::ui {

inline constexpr std::u16string_view kDialogClass = u"Dialog";

// Result codes and the ids of the OK and Cancel buttons.
enum : int { kIdOk = 1, kIdCancel = 2 };

// Sent by the dialog class to a control for its owner-drawn item (lParam as with
// kMsgDrawItem): the control draws itself.
constexpr uint32_t kMsgReflectDrawItem = 0x2000 + kMsgDrawItem;

// The modal loop waits at most this long between looks at the queue.
constexpr uint32_t kModalWaitMs = 10;

class Dialog : public Wnd {
 public:
  explicit Dialog(DialogTemplate tmpl);
  ~Dialog() override;

  // Makes the window (not shown unless the template says so) and its controls, hands
  // them the font and runs onInitDialog. False, with the reason in error(), when a
  // control cannot be made.
  bool create(WinId owner = 0);
  // Creates the dialog when needed, shows it, disables the owner and runs the modal
  // loop until endDialog; destroys the window and returns the result (-1 when it could
  // not be made). A quit message ends the loop too (result 0) and is posted again for
  // the caller's loop.
  intptr_t runModal(WinId owner = 0);
  void endDialog(intptr_t result);
  bool ended() const { return ended_; }
  intptr_t result() const { return result_; }

  WinId item(int id) const;
  const DialogTemplate& dialogTemplate() const { return tmpl_; }
  const gfx::Font& font() const { return font_; }
  const std::string& error() const { return error_; }

  // The dialog keys of a message meant for this dialog or one of its controls; true when
  // the message was used up.
  bool dialogMessage(const Msg& m);
  // Moves the focus to the next (or previous) visible, enabled tab stop.
  void nextTabStop(bool backwards);

 protected:
  // After the controls exist; true gives the focus to the first tab stop.
  virtual bool onInitDialog() { return true; }
  // kMsgCommand from a control (or from the dialog keys). The default ends the dialog
  // on OK and Cancel through onOk and onCancel.
  virtual void onCommand(int id, uint32_t code, WinId control);
  virtual void onOk() { endDialog(kIdOk); }
  virtual void onCancel() { endDialog(kIdCancel); }
  virtual void onTimer(uint32_t) {}
  virtual void onHScroll(uint32_t, int, WinId) {}
  virtual void onDestroy() {}

  intptr_t windowProc(uint32_t code, uintptr_t wParam, intptr_t lParam) override;

 private:
  void pressDefault();

  DialogTemplate tmpl_;
  gfx::Font font_;
  std::string error_;
  bool ended_ = false;
  intptr_t result_ = 0;
};

// Registers the dialog class once.
void registerDialogClass();

}  // namespace plat::ui
