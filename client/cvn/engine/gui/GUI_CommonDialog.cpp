// The common dialog.
#include "client/cvn/engine/gui/GUI_CommonDialog.h"

#include "client/cvn/engine/gui/GUIButton.h"
#include "client/cvn/engine/gui/GUIEditBox.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUIPlane.h"
#include "client/cvn/engine/gui/LayoutLoader.h"
#include "client/cvn/engine/input/Keyboard.h"
#include "client/cvn/engine/input/Mouse.h"
#include "client/cvn/engine/util/StringUtil.h"

#include <algorithm>
#include <vector>

namespace Vorn {

namespace {

const std::u16string kProgramExit = u"Program Exit";
// Appended to a key event's name while a dialog holds the keyboard, as in "Enter Key
// Down__CommonDialog", so listeners to the plain key names do not match.
const std::u16string kDialogTag = u"__CommonDialog";

const std::u16string kEnter = u"Enter Key Down";
const std::u16string kEscape = u"Esc Key Down";

template <typename T>
T* ChildAs(SceneNode* parent, const std::u16string& name) {
  // Null for a null parent, an empty name, a missing child or one of another type, so lookups can
  // be nested without checks between them.
  return parent && !name.empty() ? dynamic_cast<T*>(parent->FindChild(name)) : nullptr;
}

// The dialogs with a window, in the order they opened: keys go to the last.
std::vector<GUI_CommonDialog*>& OpenDialogs() {
  // The pointers do not own the dialogs. Create adds one once its window exists, and End must take
  // it out before the deletion.
  static std::vector<GUI_CommonDialog*> open;
  return open;
}

}  // namespace

GUI_CommonDialog* GUI_CommonDialog::ShowMessageBox(SceneNode* parent, const std::u16string& file,
                                                   const std::u16string& message,
                                                   const std::u16string& okEvent,
                                                   const std::u16string& thirdCaption,
                                                   const std::u16string& thirdEvent) {
  // The order matters: Create writes the third button's caption, so that is stored first, while
  // the message needs the label that Create loads. The caller must not delete the result, nor use
  // it once the dialog has ended.
  auto* dialog = new GUI_CommonDialog();
  dialog->okEvent_ = okEvent;
  dialog->threeEvent_ = thirdEvent;
  dialog->threeCaption_ = thirdCaption;
  dialog->Create(parent, file);
  dialog->SetMessage(message);
  return dialog;
}

GUIPlane* GUI_CommonDialog::Root() const {
  return ChildAs<GUIPlane>(parent_, rootName_);
}
GUIPlane* GUI_CommonDialog::Backdrop() const {
  return backdropThere_ ? ChildAs<GUIPlane>(parent_, backdropName_) : nullptr;
}
GUILabel* GUI_CommonDialog::MessageLabel() const {
  return ChildAs<GUILabel>(Root(), u"labCom");
}
GUIEditBox* GUI_CommonDialog::InputBox() const {
  return ChildAs<GUIEditBox>(Root(), u"txtInput" + IntToWString(number_));
}

bool GUI_CommonDialog::Create(SceneNode* parent, const std::u16string& file) {
  parent_ = parent;
  const bool loaded = parent && LoadLayoutFile(parent, file);
  // A layout that did not load built nothing under a number of its own: looking up the
  // current number would find another dialog's window.
  GUIPlane* root = nullptr;
  if (loaded) {
    // Read straight after the load, because a further load changes the counter. With 7 the window
    // is "CommonDialog7" and its OK button "ComOk7".
    number_ = GetLayoutLoadCounter();
    const std::u16string n = IntToWString(number_);
    root = ChildAs<GUIPlane>(parent, u"CommonDialog" + n);
    if (GUIPlane* backdrop = ChildAs<GUIPlane>(parent, u"ACommonDialog_Back" + n)) {
      parent->ChangeChildPriority(backdrop, kBackdropPriority);
      if (root) backdropName_ = backdrop->GetName(), backdropThere_ = true;
    }
  }
  // rootName_ stays empty on this path, and that is how OnEvent knows a dialog without a window.
  if (!root) {
    // Nothing to show and no restriction to lift: the dialog only waits for the exit.
    GetEventManager().Register(kProgramExit, this);
    return loaded;
  }
  const std::u16string n = IntToWString(number_);
  rootName_ = root->GetName();
  okName_ = u"ComOk" + n;
  threeName_ = u"ComThree" + n;
  if (auto* three = ChildAs<GUIButton>(root, threeName_))
    if (auto* caption = ChildAs<GUILabel>(three, u"labbt")) caption->SetText(threeCaption_);
  parent->ChangeChildPriority(root, kWindowPriority);

  EventManager& events = GetEventManager();
  events.Register(rootName_ + u" UnLoad", this);
  if (backdropThere_) events.Register(backdropName_ + u" UnLoad", this);
  events.Register(kProgramExit, this);
  events.Register(okName_ + u" Click", this);
  events.Register(threeName_ + u" Click", this);
  // Keys while the dialog holds the keyboard, and Esc in its input box.
  for (const std::u16string& key : {kEnter + kDialogTag, kEscape + kDialogTag, kEscape + u"txtInput" + n})
    events.Register(key, this);
  OpenDialogs().push_back(this);
  if (CMouse* mouse = GetMouse()) {
    // Cancel is let through although OnEvent has no case for its click: the layout's own binding
    // unloads the window, and the unload event ends the dialog.
    for (const std::u16string& name : {rootName_, okName_, threeName_, u"ComCancel" + n, u"txtInput" + n})
      mouse->AddMouseFilter(name);
  }
  // Set before the focus, since a focused input box puts its own name in place of this tag.
  // Without an input box the dialog's tag stays.
  if (CKeyboard* keyboard = GetKeyboard()) keyboard->SetEventTag(kDialogTag);
  if (GUIEditBox* input = InputBox()) input->Focus();
  return loaded;
}

void GUI_CommonDialog::SetMessage(const std::u16string& text) {
  if (GUILabel* label = MessageLabel()) label->SetText(text);
}

void GUI_CommonDialog::Finish(const std::u16string& event) {
  const GUIEditBox* input = InputBox();
  // The text is read and the event posted while the input box still exists. Posting before the
  // removal also makes the choice arrive ahead of the " UnLoad" event. The dialog itself lives on
  // until its window's unload event reaches OnEvent.
  GetEventManager().Post(event, input ? input->GetText() : std::u16string(), false);
  if (Root()) parent_->RemoveChildByName(rootName_);
  if (Backdrop()) parent_->RemoveChildByName(backdropName_);
}

// No choice is posted here. The backdrop is left to End, which follows from the window's unload
// event.
void GUI_CommonDialog::Close() {
  if (Root()) parent_->RemoveChildByName(rootName_);
}

void GUI_CommonDialog::End() {
  std::vector<GUI_CommonDialog*>& open = OpenDialogs();
  // Taken out first, so that back() below is the dialog underneath and not this one.
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
  if (CMouse* mouse = GetMouse()) mouse->ClearMouseFilter();
  if (CKeyboard* keyboard = GetKeyboard()) {
    // A dialog still open below keeps the keyboard.
    GUIEditBox* input = open.empty() ? nullptr : open.back()->InputBox();
    if (input)
      input->Focus();
    else
      keyboard->SetEventTag(open.empty() ? u"" : kDialogTag);
  }
  // Finish has already removed the backdrop; after Close, the cancel button or the program's exit
  // it is still there.
  if (Backdrop()) parent_->RemoveChildByName(backdropName_);
  GetEventManager().Post(okEvent_ + u" UnLoad", {}, false);
  // Last, since the lines above use members. The caller may not touch the object afterwards.
  delete this;
}

// Paths that delete the dialog return kEventRestart, and those that leave it alive return
// kEventContinue. A new case that ends the dialog has to keep to this.
int32_t GUI_CommonDialog::OnEvent(const std::u16string& name, const std::u16string&) {
  if (rootName_.empty()) {
    // A dialog without a window holds no restriction: at the exit it only goes away.
    if (name != kProgramExit) return kEventContinue;
    delete this;
    return kEventRestart;
  }
  if (name == kProgramExit || name == rootName_ + u" UnLoad") {
    End();
    return kEventRestart;
  }
  if (backdropThere_ && name == backdropName_ + u" UnLoad") {
    // From now on Backdrop gives null without a lookup; the window and the dialog stay.
    backdropThere_ = false;
  } else if (name == threeName_ + u" Click") {
    Finish(threeEvent_);
  } else if (name == okName_ + u" Click") {
    Finish(okEvent_);
  } else if (name == kEnter + kDialogTag) {
    OnKey(false);
  } else if (name == kEscape + kDialogTag || name == kEscape + u"txtInput" + IntToWString(number_)) {
    OnKey(true);
  }
  return kEventContinue;
}

void GUI_CommonDialog::OnKey(bool escape) {
  // Open dialogs register the same tagged key names, so one key press reaches several of them and
  // only the last may act. The Root test ignores a second key that comes after the window is
  // removed but before its unload event has ended the dialog.
  if (OpenDialogs().empty() || OpenDialogs().back() != this || !Root()) return;
  // The missing cancel button is what marks a notice. With one present, Enter does nothing here
  // and is left to the layout's binding on the input box.
  if (!ChildAs<GUIButton>(Root(), u"ComCancel" + IntToWString(number_)))
    Finish(okEvent_);  // a notice: either key is its OK
  else if (escape)
    Close();  // as the cancel button, which unloads the window
}

}  // namespace Vorn
