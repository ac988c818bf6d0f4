// The edit box.
#include "client/cvn/engine/gui/GUIEditBox.h"

#include <tinyxml.h>

#include <algorithm>
#include <limits>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/input/Keyboard.h"
#include "client/cvn/engine/input/Mouse.h"
#include "client/cvn/engine/render/DisplayState.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/xFont.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/engine/xml/LayoutAttributes.h"
#include "platform/keys/Keys.h"
#include "platform/text/Numbers.h"
#include "platform/window/WindowSystem.h"

namespace Vorn {

namespace {

// Keeps one line of text with a caret and a selection, and shows the part that fits through a
// child label. text_ holds the real text and display_ the same number of characters, masked for
// passwords, so one index serves both; advance_ holds the running widths of display_. Typing and
// pasting go through InsertText into SetText, which applies the limits, measures, scrolls and
// posts the change event. Caret moves end in UpdateCaretRect, which prepares the rectangle that
// Draw fills. OnEvent turns bound words into these steps.
constexpr float kBlinkOn = 0.6f;
// The caret shows for the first 0.6 seconds of each 1.2 second round and is hidden for the rest.
constexpr float kBlinkPeriod = 1.2f;
// A glyph's cell is two pixels wider than its advance (the outline); a character is
// shown only when its whole cell fits the label.
constexpr int32_t kGlyphOutline = 2;

// The edit actions bound by naming, for a box named n: text before and after the name.
struct EditBinding {
  const char16_t* before;
  // Null marks an event name used as it stands, without the box's name, such as "Mouse Down",
  // which comes wherever the mouse is pressed.
  const char16_t* after;
  const char16_t* action;
};
// For a box named Ed the rows give "Ed LB Down", "EdIME" or "WMCHAREd". Keyboard names end in the
// box's name because Focus sets that name as the keyboard's event tag.
constexpr EditBinding kEditBindings[] = {
    {u"", u" LB Down", u"GotFocus"},
    {u"Mouse Down", nullptr, u"LostFocus"},
    {u"", u"IME", u"IMEInput"},
    {u"", u"IME_STARTCOMP", u"IME_STARTCOMP"},
    {u"", u"IME_ENDCOMP", u"IME_ENDCOMP"},
    {u"WMCHAR", u"", u"WMCHAR"},
    {u"Backspace", u"", u"Backspace"},
    {u"Key Down", u"", u"keydown"},
    {u"", u" LB Down", u"mousedown"},
    {u"Mouse Move", nullptr, u"mousemove"},
    {u"LB Up", nullptr, u"mouseup"},
    {u"Ctrl+C", u"", u"Copy"},
    {u"Ctrl+V", u"", u"Paste"},
    {u"Ctrl+X", u"", u"Cut"},
    {u"Ctrl+A", u"", u"SelectAll"},
    {u"", u" LB DClick", u"SelectAll"},
};

// The leading decimal integer of a text (optional sign, digits), held to 32 bits.
int64_t LeadingInteger(const std::u16string& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  // Held at 2^40, which lies beyond any 32-bit limit, so SetText still sees an overlong number as
  // out of range while the multiplication by ten cannot overflow.
  int64_t value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
    value = std::min<int64_t>(value * 10 + (text[i] - u'0'), int64_t(1) << 40);
  return negative ? -value : value;
}

}  // namespace

GUIEditBox::GUIEditBox() {
  gated_ = true;
  // advance_ has one entry more than display_ has characters: entry i is the width of the first i
  // characters, so even an empty box has the entry 0.
  advance_.push_back(0);
}

GUIEditBox::~GUIEditBox() {
  // A box that goes while it holds the focus gives the keyboard's tag back.
  Blur();
}

// ---- naming and size -------------------------------------------------------------------

void GUIEditBox::SetName(const std::u16string& name) {
  // The bindings carry the old name; left in place, they would keep the box answering to it beside
  // the new one.
  if (!name_.empty()) ClearEventActions();
  GUIPlane::SetName(name);
  const std::u16string labelName = name + u"labtext";
  if (!label_) {
    label_ = new GUILabel();
    AddChild(labelName, label_);
    label_->SetMultiLine(false);
    label_->SetAutoSize(false);
    // Typed markup has to stay visible as plain characters, since the widths here count every
    // character of display_.
    label_->SetColorTags(false);
    label_->SetWidth(width_);
    label_->SetHeight(height_);
    label_->SetPositionInt(0, 0, kAnchorTopLeft);
  } else if (label_->GetName() != labelName) {
    RenameChild(label_, labelName);
  }
  for (const EditBinding& b : kEditBindings)
    AddEventAction(b.after ? b.before + name + b.after : std::u16string(b.before), b.action);
}

void GUIEditBox::SetWidth(uint32_t w) {
  GUIPlane::SetWidth(w);
  if (label_) label_->SetWidth(w);
  ShowVisibleText();
}

void GUIEditBox::SetHeight(uint32_t h) {
  GUIPlane::SetHeight(h);
  if (label_) label_->SetHeight(h);
}

void GUIEditBox::SetPosition(float x, float y, int32_t anchor) {
  GUIPlane::SetPosition(x, y, anchor);
  // The caret rectangle is in screen coordinates, so it goes stale when the box moves. Without the
  // focus no caret is drawn, and Focus computes the rectangle anew.
  if (focused_) UpdateCaretRect();
}

// ---- focus and state -------------------------------------------------------------------

bool GUIEditBox::ShiftHeld() const {
  const CKeyboard* keyboard = GetKeyboard();
  return keyboard ? keyboard->IsKeyDown(plat::kVkShift) : plat::windows().asyncKeyDown(plat::kVkShift);
}

EventBase* GUIEditBox::Enable() {
  enabled_ = true;
  return this;
}

EventBase* GUIEditBox::Disable() {
  enabled_ = false;
  return this;
}

void GUIEditBox::Focus() {
  if (CKeyboard* keyboard = GetKeyboard()) keyboard->SetEventTag(name_);
  focused_ = true;
  // A composition left open from an earlier focus would keep the caret hidden in Draw.
  composing_ = false;
  UpdateCaretRect();
}

void GUIEditBox::Blur() {
  CKeyboard* keyboard = GetKeyboard();
  // Another box may have taken the focus already; clearing the tag then would cut that box off
  // from the keyboard.
  if (keyboard && keyboard->GetEventTag() == name_) keyboard->SetEventTag(u"");
  focused_ = false;
}

void GUIEditBox::SelectAll() {
  caret_ = uint32_t(display_.size());
  // This anchor_ is the fixed end of the selection, a text index, and not the placement anchor of
  // the same name in GUIBase. The caret is the moving end.
  anchor_ = 0;
  UpdateCaretRect();
}

void GUIEditBox::MoveCaretToEnd() {
  caret_ = uint32_t(display_.size());
  if (!ShiftHeld()) anchor_ = caret_;
  UpdateCaretRect();
}

void GUIEditBox::CollapseUnlessShift() {
  if (!ShiftHeld()) anchor_ = caret_;
  UpdateCaretRect();
}

// ---- text ------------------------------------------------------------------------------

void GUIEditBox::SetText(const std::u16string& given) {
  std::u16string text;
  text.reserve(given.size());
  for (char16_t c : given)
    if (c != u'\n' && c != u'\r') text.push_back(c);
  std::u16string display = text;
  if (maxChars_ != 0 && display.size() > maxChars_) display.resize(maxChars_);
  // The number limits replace the text only when its leading number lies outside them: with 1 to
  // 100, "250" becomes "100" and "abc", read as 0, becomes "1", while "007" stays as typed.
  if (numeric_) {
    const int64_t value = LeadingInteger(text);
    if (value > numMax_) display = IntToWString(numMax_);
    if (value < numMin_) display = IntToWString(numMin_);
  }
  // Stored before masking, so that copying, later edits and a change of the password character
  // work on the real text.
  text_ = display;
  if (password_ != 0 && !text_.empty()) display.assign(text_.size(), password_);
  display_ = std::move(display);
  RebuildWidths();

  const uint32_t length = uint32_t(display_.size());
  caret_ = std::min(caret_, length);
  anchor_ = std::min(anchor_, length);
  // Starting from the left edge again lets ScrollToCaret find the smallest scroll that shows the
  // caret, so no gap is left at the right after text was removed.
  firstVisible_ = 0;
  ScrollToCaret();
  ShowVisibleText();
  UpdateCaretRect();
  GetEventManager().Post(name_ + u" Change", {}, false);
}

void GUIEditBox::SetNumberRange(int32_t a, int32_t b) {
  numeric_ = true;
  // The two limits may come in either order.
  numMax_ = std::max(a, b);
  numMin_ = std::min(a, b);
  // The text itself, not its mask: a masked box would otherwise lose its text.
  SetText(text_);
}

void GUIEditBox::SetPasswordChar(char16_t c) {
  // Zero ends the masking; the plain text comes back because SetText builds display_ from text_.
  password_ = c;
  SetText(text_);
}

void GUIEditBox::InsertText(const std::u16string& insertion) {
  const uint32_t a = std::min(caret_, anchor_), b = std::max(caret_, anchor_);
  // Control characters (C0 and DEL) are no text: a paste or an input method may carry them.
  // Line breaks stay for SetText, which removes them after the cut to the limit.
  std::u16string piece;
  piece.reserve(insertion.size());
  for (char16_t c : insertion)
    if ((c >= 0x20 && c != 0x7F) || c == u'\r' || c == u'\n') piece.push_back(c);
  // An insertion of nothing but control characters leaves the selection alone, whereas one that
  // was empty from the start goes on and removes it.
  if (piece.empty() && !insertion.empty()) return;
  if (maxChars_ != 0) {
    if (a == b && text_.size() >= maxChars_) return;
    // Selected characters make room for new ones: with a limit of 10, 8 characters and 3 of them
    // selected, 5 are kept and 5 may come in.
    const size_t kept = text_.size() - (b - a);
    const size_t room = maxChars_ > kept ? maxChars_ - kept : 0;
    if (piece.size() > room) piece.resize(room);
  }
  std::u16string text = text_;
  text.replace(a, b - a, piece);
  // Set before SetText, which holds both to the new length and scrolls to the caret.
  caret_ = anchor_ = a + uint32_t(piece.size());
  SetText(text);
}

void GUIEditBox::CopySelection() {
  // A masked box never puts its text on the clipboard.
  if (!HasSelection() || password_ != 0) return;
  plat::Clipboard& clipboard = plat::windows().clipboard();
  if (!clipboard.open()) return;
  const uint32_t a = std::min(caret_, anchor_), b = std::max(caret_, anchor_);
  clipboard.empty();
  clipboard.setUnicodeText(text_.substr(a, b - a));
  clipboard.close();
}

void GUIEditBox::PasteClipboard() {
  plat::Clipboard& clipboard = plat::windows().clipboard();
  if (!clipboard.open()) return;
  std::optional<std::u16string> text = clipboard.hasUnicodeText() ? clipboard.unicodeText() : std::nullopt;
  // The text has been taken by now, so the clipboard is closed before any return or edit and other
  // programs are not kept waiting.
  clipboard.close();
  if (!text) return;
  // Unicode text on the clipboard ends at its first zero, as the format defines.
  const size_t zero = text->find(u'\0');
  if (zero != std::u16string::npos) text->resize(zero);
  InsertText(*text);
}

// ---- measuring and scrolling -----------------------------------------------------------

void GUIEditBox::RebuildWidths() {
  // Running sums: advances of 8, 8 and 10 give 0, 8, 16, 26. A range's width is then one
  // subtraction, and the rising order allows binary search.
  advance_.assign(display_.size() + 1, 0);
  xFont& font = xFont::GetInstance();
  // Advances as the label lays the glyphs out: the cell width less the outline. The
  // advances of the first characters are kept for this pass, so a long text asks the
  // font once per distinct character of that range.
  int32_t known[128];
  std::fill(std::begin(known), std::end(known), -1);
  auto advanceOf = [&font](char16_t c) {
    const GlyphCell cell = font.GetGlyph(c);
    return std::max(0, cell.right - cell.left - kGlyphOutline);
  };
  char16_t last = 0;
  int32_t lastAdvance = 0;
  for (size_t i = 0; i < display_.size(); ++i) {
    const char16_t c = display_[i];
    int32_t advance;
    if (c < 128) {
      if (known[c] < 0) known[c] = advanceOf(c);
      advance = known[c];
    } else {
      // Remembering the last character saves font queries for runs such as a mask. The start value
      // 0 can't match, as characters below 128 never get here.
      if (c != last) lastAdvance = advanceOf(c), last = c;
      advance = lastAdvance;
    }
    // Capped at the 32-bit maximum: a wrapped sum would break the rising order that the searches
    // rely on.
    advance_[i + 1] =
        int32_t(std::min<int64_t>(int64_t(advance_[i]) + advance, std::numeric_limits<int32_t>::max()));
  }
}

int32_t GUIEditBox::Width(uint32_t from, uint32_t to) const {
  const uint32_t n = uint32_t(display_.size());
  // Indices past the end count as the end, and a reversed range has width 0.
  from = std::min(from, n), to = std::min(to, n);
  return to > from ? advance_[to] - advance_[from] : 0;
}

int32_t GUIEditBox::LineHeight() const {
  // Negative means not measured yet; the height of a blank is measured once and then kept.
  if (lineHeight_ < 0) {
    MeasureRect m;
    xFont::GetInstance().MeasureText(u" ", &m, true, false);
    lineHeight_ = std::max(0, m.bottom - m.top);
  }
  return lineHeight_;
}

void GUIEditBox::ScrollToCaret() {
  if (caret_ < firstVisible_) {
    firstVisible_ = caret_;
    return;
  }
  // The character before the caret is shown when its whole cell fits the box.
  const int64_t excess = int64_t(Width(firstVisible_, caret_)) + kGlyphOutline - int64_t(width_);
  // Nothing to do when the caret already fits, or when no width lies before it to scroll away.
  if (excess <= 0 || Width(firstVisible_, caret_) == 0) return;
  // The fewest characters from the first visible one whose widths cover the excess.
  const int64_t target = int64_t(advance_[firstVisible_]) + excess;
  const auto end = advance_.begin() + caret_ + 1;
  // With advances of 8, a width of 40 and the caret at 6, the excess is 48 + 2 - 40 = 10; the
  // first sum of at least 10 is 16, so two characters scroll out and 32 + 2 fits.
  const auto it = std::lower_bound(advance_.begin() + firstVisible_ + 1, end, target);
  // A box narrower than the outline can't show even one character, so the scroll position stays.
  if (it == end) return;
  firstVisible_ = uint32_t(it - advance_.begin());
}

void GUIEditBox::ShowVisibleText() {
  if (!label_) return;
  // The label hides every glyph past its width: hand it only those that fit.
  const uint32_t n = uint32_t(display_.size());
  const uint32_t first = std::min(firstVisible_, n);
  const int64_t limit = int64_t(advance_[first]) + int64_t(width_) - kGlyphOutline;
  // Finds the first sum past the limit; the entry before it ends the last character that fits.
  // With advances of 8 and a width of 40 the limit is 38, the search stops at 40, entry 5, and
  // four characters fit.
  const auto it = std::upper_bound(advance_.begin() + first, advance_.end(), limit);
  uint32_t last = uint32_t(it - advance_.begin());
  // A very narrow box makes the limit fall before the first character; the bounds then give an
  // empty slice instead of a negative length.
  last = std::max(first, std::min(n, last == 0 ? 0 : last - 1));
  // One more character than fits, so the label's own clipping decides the edge.
  if (last < n) ++last;
  label_->SetText(display_.substr(first, last - first));
}

void GUIEditBox::UpdateCaretRect() {
  ScrollToCaret();
  ShowVisibleText();
  const int32_t height = LineHeight();
  CaretRect r;
  if (!HasSelection()) {
    const int32_t w = Width(firstVisible_, caret_);
    // A plain caret is three pixels wide around the insertion point: for a width of 24 it runs
    // from 23 to 26.
    r = {w - 1, 0, w + 2, height};
    blink_.Command(kTimerStart);
    // Restarting the round keeps the caret visible right after it moved or text was typed.
    blink_.Command(kTimerReset);
  } else {
    const uint32_t a = std::min(caret_, anchor_), b = std::max(caret_, anchor_);
    // A selection that begins left of the visible part is drawn from the box's left edge.
    if (a < firstVisible_) {
      r = {0, 0, Width(firstVisible_, b), height};
    } else {
      const int32_t shift = Width(firstVisible_, a);
      r = {shift, 0, shift + Width(a, b), height};
    }
    r.left -= 2, r.right -= 2;
    // The highlight ends at the box's right edge. Capping the unsigned width at 2^30 keeps its
    // conversion to a signed number positive.
    r.right = std::min<int32_t>(r.right, int32_t(std::min<uint32_t>(width_, 1u << 30)));
    // A stopped timer makes CaretShown return true, so a selection does not blink.
    blink_.Command(kTimerStop);
  }
  const int32_t x = label_ ? label_->GetScreenX() : GetScreenX();
  const int32_t y = label_ ? label_->GetScreenY() : GetScreenY();
  caretRect_ = {r.left + x, r.top + y, r.right + x, r.bottom + y};
}

uint32_t GUIEditBox::CharIndexAt(int32_t x) const {
  const uint32_t n = uint32_t(display_.size());
  if (n == 0) return 0;
  // The offset is moved into the coordinates of the whole text by adding the width scrolled out at
  // the left. A drag past the left edge can therefore reach hidden characters.
  const int64_t target = int64_t(x) + advance_[std::min(firstVisible_, n)];
  if (target >= advance_[n]) return n;
  // The first prefix (of at least one character) as wide as the offset.
  auto it = std::lower_bound(advance_.begin() + 1, advance_.end(), target);
  const uint32_t index = uint32_t(it - advance_.begin());
  const int32_t last = advance_[index] - advance_[index - 1];
  // Picks the nearer side of the character: with advances of 8, offset 11 falls in the second one
  // and lies 5 before its end, at least half, giving 1; offset 13 lies 3 before it, giving 2.
  return int64_t(advance_[index]) - target >= last / 2 ? index - 1 : index;
}

// ---- drawing ---------------------------------------------------------------------------

bool GUIEditBox::CaretShown() {
  if (blink_.IsStopped()) return true;
  const float t = blink_.Command(kTimerGetAppTime);
  if (t > kBlinkPeriod) blink_.Command(kTimerReset);
  return t < kBlinkOn;
}

void GUIEditBox::Draw() {
  if (!visible_) return;
  // The text goes first, so the caret or the translucent selection lies over it.
  DrawNode();
  if (!focused_ || composing_ || !CaretShown()) return;
  const uint32_t alpha = selectionColor_ >> 24;
  // FillRect takes transparency in percent rather than alpha: an alpha of 128 gives 100 - 50 = 50,
  // and 0 gives 100.
  const int32_t transparency = 100 - int32_t(double(alpha) / 2.55);
  GetSceneManager().FillRect({caretRect_.left, caretRect_.top, caretRect_.right, caretRect_.bottom},
                             int32_t((selectionColor_ >> 16) & 255), int32_t((selectionColor_ >> 8) & 255),
                             int32_t(selectionColor_ & 255), transparency);
}

// ---- events ----------------------------------------------------------------------------

void GUIEditBox::PlaceComposition() {
  const DisplayState& display = GetDisplayState();
  plat::WindowSystem& ws = plat::windows();
  // Adding 1 undoes the pixel a plain caret reaches to the left, so the composition begins at the
  // insertion point.
  ws.setCompositionWindow(display.window, plat::Point{caretRect_.left + 1, caretRect_.top});
  const plat::font::FontRequest& font = xFont::GetInstance().Description();
  ws.setCompositionFont(display.window, font.face, font.height);
}

void GUIEditBox::OnKey(uint32_t vk) {
  const uint32_t end = uint32_t(display_.size());
  switch (vk) {
    case plat::kVkReturn:
      GetEventManager().Post(u"VK Return" + name_, {}, false);
      return;
    case plat::kVkEnd:
      // MoveCaretToEnd looks at Shift itself, so this case needs no collapse below.
      MoveCaretToEnd();
      return;
    case plat::kVkHome:
      caret_ = 0;
      break;
    case plat::kVkLeft:
      if (caret_ > 0) --caret_;
      break;
    case plat::kVkRight:
      if (caret_ < end) ++caret_;
      break;
    case plat::kVkDelete:
      // Without a selection the next character is selected first and then deleted as one; at the
      // end of the text this selects nothing.
      if (!HasSelection()) anchor_ = std::min(caret_ + 1, end);
      DeleteSelection();
      return;
    default:
      // Returning here keeps the selection; going on to the collapse would let unrelated keys drop
      // it.
      return;
  }
  CollapseUnlessShift();
}

int32_t GUIEditBox::OnEvent(const std::u16string& name, const std::u16string& argument) {
  bool deleted = false;
  const int32_t result = RunPlaneActions(name, argument, &deleted);
  // A plane action may have deleted this box, so no member may be touched from here on.
  if (deleted) return result;
  const std::vector<std::u16string> words = BoundActions(name);
  const CMouse* mouse = GetMouse();
  for (const std::u16string& word : words) {
    if (word == u"Enable") {
      Enable();
    } else if (word == u"Disable") {
      Disable();
    } else if (word == u"GotFocus") {
      Focus();
    } else if (word == u"LostFocus") {
      // A press anywhere raises "Mouse Down", even one on this box; in that case the focus stays.
      // Other events bound to this word take it away regardless.
      if (!(name == u"Mouse Down" && mouse && mouse->IsOver(name_))) Blur();
    } else if (word == u"mousedown") {
      dragging_ = true;
      caret_ = CharIndexAt((mouse ? mouse->GetX() : 0) - GetScreenX());
      if (!ShiftHeld()) anchor_ = caret_;
      UpdateCaretRect();
    } else if (word == u"mousemove") {
      // The caret follows the mouse while anchor_ stays where the press put it, which stretches
      // the selection.
      if (dragging_) {
        caret_ = CharIndexAt((mouse ? mouse->GetX() : 0) - GetScreenX());
        UpdateCaretRect();
      }
    } else if (word == u"mouseup") {
      // Bound to a release anywhere, so a drag that leaves the box still ends.
      dragging_ = false;
    } else if (word == u"IME_STARTCOMP") {
      composing_ = true;
      PlaceComposition();
    } else if (word == u"IME_ENDCOMP") {
      composing_ = false;
    } else if (word == u"IMEInput") {
      // The commit travels with its event: two commits in one frame keep their own texts.
      const CKeyboard* keyboard = GetKeyboard();
      InsertText(argument.empty() && keyboard ? std::u16string(keyboard->GetImeText()) : argument);
    } else if (word == u"WMCHAR") {
      InsertText(argument);
    } else if (word == u"Backspace") {
      // Stepping the caret back while anchor_ stays selects the previous character, which
      // DeleteSelection then removes; an existing selection is deleted as it is.
      if (!HasSelection() && caret_ > 0) --caret_;
      DeleteSelection();
    } else if (word == u"keydown") {
      OnKey(uint32_t(plat::wtoi(argument)));
    } else if (word == u"SelectAll") {
      SelectAll();
    } else if (word == u"Copy") {
      CopySelection();
    } else if (word == u"Cut") {
      // Checked for the whole cut, because CopySelection refuses masked text and the deletion
      // would otherwise go ahead without a copy.
      if (password_ == 0) {
        CopySelection();
        DeleteSelection();
      }
    } else if (word == u"Paste") {
      PasteClipboard();
    }
  }
  return result;
}

// ---- layout ----------------------------------------------------------------------------

void ReadEditBoxProperties(GUIEditBox* control, TiXmlElement* element, const std::u16string&) {
  if (!control || !element) return;
  for (TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    const std::string_view tag = child->Value();
    if (tag == "Property") {
      // A negative count becomes 0, which SetText and InsertText treat as no limit.
      control->SetMaxChars(uint32_t(std::max(0, IntAttribute(child, "maxchar"))));
      const double colour = RealAttribute(child, "selectedcolor");
      // The integer part taken as a 32-bit 0xAARRGGBB value.
      if (colour != 0 && colour > -4294967296.0 && colour < 4294967296.0)
        control->SetSelectionColor(uint32_t(int64_t(colour)));
      // Just the first byte is used; going through an unsigned byte keeps values above 127 from
      // being widened as negative numbers.
      if (const char* password = child->Attribute("password"))
        control->SetPasswordChar(char16_t(uint8_t(password[0])));
      control->SetMultiLine(FlagAttribute(child, "multiline"));
    } else if (tag == "Color") {
      GUILabel& label = control->TextLabel();
      label.SetColor(IntAttribute(child, "r", 255), IntAttribute(child, "g", 255),
                     IntAttribute(child, "b", 255));
      // The "a" value is handed on as a transparency, not as an alpha.
      label.SetTransparency(IntAttribute(child, "a", 0));
    }
  }
}

}  // namespace Vorn
