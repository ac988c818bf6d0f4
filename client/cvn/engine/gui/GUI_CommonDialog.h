// The common dialog: the game's modal message box. ShowMessageBox loads a dialog layout
// ("Common.xml" a notice, "Common_YesNo.xml" a confirmation, "Common_YesNoOther.xml" a
// choice with a third button, "Common_Input.xml" a text question) on top of everything,
// lets mouse buttons reach only the dialog's own controls and keys only its input box,
// and reports the choice by posting the event the screen named, with the typed text as
// argument. When its window goes, for whatever reason, it posts that name followed by
// " UnLoad", lifts the restrictions and deletes itself. Keys reach the dialog opened last:
// Enter and Esc close a notice (a window without "ComCancel<COUNT>") as its OK does, and
// Esc cancels the others.
//
// Layout conventions: under "UI" a plane "CommonDialog<COUNT>" (the window) and a plane
// "ACommonDialog_Back<COUNT>" (the backdrop); in the window a label "labCom", a button
// "ComOk<COUNT>" and, as the layout needs, "ComCancel<COUNT>" (its click bound to the
// window's unloading by the layout), "ComThree<COUNT>" holding a label "labbt", and an
// edit box "txtInput<COUNT>".
#pragma once

#include <cstdint>
#include <string>

#include "client/cvn/engine/core/EventManager.h"

namespace Vorn {

class GUIEditBox;
class GUILabel;
class GUIPlane;
class SceneNode;

class GUI_CommonDialog : public EventBase {
 public:
  // Draw priorities of the window and of the backdrop just below it.
  static constexpr int32_t kWindowPriority = 99999999;
  static constexpr int32_t kBackdropPriority = 99999998;

  // Opens a dialog under the parent. The dialog owns itself: it ends when its window is
  // removed (a button, Close, the layout's own binding) or the program exits. A layout
  // that does not load or has no window leaves a dialog that shows nothing and waits
  // only for the program's exit.
  static GUI_CommonDialog* ShowMessageBox(SceneNode* parent, const std::u16string& file,
                                          const std::u16string& message, const std::u16string& okEvent,
                                          const std::u16string& thirdCaption = {},
                                          const std::u16string& thirdEvent = {});

  // Loads the layout and takes the mouse and keyboard; the load's result.
  bool Create(SceneNode* parent, const std::u16string& file);
  void SetMessage(const std::u16string& text);
  // Posts the event with the input text as argument and removes the window and backdrop.
  void Finish(const std::u16string& event);
  // Removes the window; the dialog ends when its unload event is delivered.
  void Close();

  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override;

  // N of the control names: the layout load counter after the dialog's load.
  int32_t Number() const { return number_; }
  // The parts, looked up by name (null once gone).
  GUIPlane* Root() const;
  GUIPlane* Backdrop() const;
  GUILabel* MessageLabel() const;
  GUIEditBox* InputBox() const;
  const std::u16string& RootName() const { return rootName_; }

 private:
  GUI_CommonDialog() = default;
  ~GUI_CommonDialog() override = default;
  void End();
  void OnKey(bool escape);

  // The parts are kept by name: the layout's own bindings may delete them at any time.
  SceneNode* parent_ = nullptr;
  bool backdropThere_ = false;
  int32_t number_ = 0;
  std::u16string rootName_;
  std::u16string backdropName_;
  std::u16string okName_;
  std::u16string threeName_;
  std::u16string okEvent_;
  std::u16string threeEvent_;
  std::u16string threeCaption_;
};

}  // namespace Vorn
