// The edit box: the single-line text input. A plane that owns a child label showing the
// text ("<name>labtext"), takes keyboard input while it holds the focus (the keyboard's
// event tag is then the box's name, so typing reaches only this box), draws a blinking
// caret or a selection rectangle, selects with the mouse, copies, cuts and pastes through
// the clipboard, accepts input-method text and places the composition window at the
// caret. A password character masks the text; a character limit and a numeric mode with
// bounds restrict it. Every change posts "<name> Change"; Enter posts "VK Return<name>".
//
// Only the characters that fit the box are handed to the label, so drawing a frame costs
// the same however long the text is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/cvn/engine/core/Pulse.h"
#include "client/cvn/engine/gui/GUIPlane.h"

class TiXmlElement;

namespace Vorn {

class GUILabel;

struct CaretRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class GUIEditBox : public GUIPlane {
 public:
  static constexpr uint32_t kDefaultSelectionColor = 0x7F0000C8;

  GUIEditBox();
  ~GUIEditBox() override;

  // Naming binds the box's input events (a rename drops the old bindings first) and
  // names the text label after the box.
  void SetName(const std::u16string& name) override;
  void SetWidth(uint32_t w) override;
  void SetHeight(uint32_t h) override;
  void SetPosition(float x, float y, int32_t anchor) override;
  void Draw() override;

  virtual void SetPasswordChar(char16_t c);
  virtual void Focus();
  virtual void Blur();
  virtual void SelectAll();
  virtual void MoveCaretToEnd();

  // The listener part: only the enabled state, which gates images, clicks and the cursor.
  EventBase* Enable() override;
  EventBase* Disable() override;
  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override;

  std::u16string GetText() const { return text_; }
  // Line breaks removed, cut to the limit, held to the numeric bounds; always posts
  // "<name> Change".
  void SetText(const std::u16string& text);
  // Numeric mode on with the two bounds in either order; the text is checked again.
  void SetNumberRange(int32_t a, int32_t b);
  // Replaces the selection (or inserts at the caret), within the character limit.
  void InsertText(const std::u16string& text);
  void CopySelection();
  void PasteClipboard();
  // The character under a pixel offset from the box's left edge, to the nearer boundary.
  uint32_t CharIndexAt(int32_t x) const;

  void SetMaxChars(uint32_t n) { maxChars_ = n; }
  uint32_t GetMaxChars() const { return maxChars_; }
  void SetSelectionColor(uint32_t argb) { selectionColor_ = argb; }
  uint32_t GetSelectionColor() const { return selectionColor_; }
  // Layouts may ask for several lines; the box stays single-line.
  void SetMultiLine(bool) {}

  GUILabel& TextLabel() const { return *label_; }
  const std::u16string& DisplayText() const { return display_; }
  char16_t GetPasswordChar() const { return password_; }
  uint32_t GetCaret() const { return caret_; }
  uint32_t GetAnchor() const { return anchor_; }
  uint32_t GetFirstVisible() const { return firstVisible_; }
  bool IsFocused() const { return focused_; }
  bool IsComposing() const { return composing_; }
  bool IsNumeric() const { return numeric_; }
  const CaretRect& GetCaretRect() const { return caretRect_; }
  // The caret or selection is drawn at this moment of the blink.
  bool CaretShown();

 private:
  bool ShiftHeld() const;
  bool HasSelection() const { return caret_ != anchor_; }
  void DeleteSelection() { InsertText(std::u16string()); }
  void RebuildWidths();
  int32_t Width(uint32_t from, uint32_t to) const;
  int32_t LineHeight() const;
  void ScrollToCaret();
  void ShowVisibleText();
  void UpdateCaretRect();
  void CollapseUnlessShift();
  void OnKey(uint32_t vk);
  void PlaceComposition();

  int32_t numMax_ = 0;
  int32_t numMin_ = 0;
  bool numeric_ = false;
  Timer blink_;
  uint32_t firstVisible_ = 0;
  std::u16string display_;
  std::u16string text_;
  GUILabel* label_ = nullptr;  // a child of the box
  uint32_t caret_ = 0;
  uint32_t anchor_ = 0;
  bool focused_ = false;
  bool composing_ = false;
  bool dragging_ = false;
  char16_t password_ = 0;
  CaretRect caretRect_;
  uint32_t selectionColor_ = kDefaultSelectionColor;
  uint32_t maxChars_ = 0;
  // advance_[i]: x of the boundary before display character i (advance_[0] = 0).
  std::vector<int32_t> advance_;
  mutable int32_t lineHeight_ = -1;
};

// The layout's EditBox properties: Property (maxchar, selectedcolor, password, multiline)
// and Color (of the text label).
void ReadEditBoxProperties(GUIEditBox* control, TiXmlElement* element, const std::u16string& layoutName);

}  // namespace Vorn
