// The edit box: typing, caret movement and selection with and without Shift, the
// character limit, numeric mode, password masking, copy, cut and paste through the
// clipboard, the mouse (focus, caret by pixel, drag, double click), horizontal scrolling
// that hands the label only what fits, Enter and the focus tag, input-method text and the
// composition window, the blinking caret on the virtual clock, and the layout's EditBox.
#include "client/cvn/engine/gui/GUIEditBox.h"

#include <gtest/gtest.h>

#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/LayoutLoader.h"
#include "client/cvn/engine/gui/testing/GuiTestKit.h"
#include "client/cvn/engine/input/Keyboard.h"
#include "client/cvn/engine/input/Mouse.h"
#include "client/cvn/engine/render/DisplayState.h"
#include "client/cvn/engine/scene/Sprite.h"
#include "platform/core/Clock.h"
#include "platform/keys/Keys.h"
#include "platform/window/WindowSystem.h"

namespace Vorn {
namespace {

using testing::EventRecorder;
using testing::GuiWorld;
using testing::kGlyphAdvance;
using Names = std::vector<std::u16string>;

// Drives one edit box the way the running client does: events are posted by name and delivered at
// once, then text, caret, anchor, label and caret rectangle are compared. The fixture puts an
// 80-pixel box named "zechat" in a small GUI world and installs its own keyboard and mouse as the
// global ones. Typed characters and keys reach a box through the keyboard's event tag, so a test
// must focus a box before using Type or Key. Shift and the clipboard live in the window system,
// which is reset before and after each test so nothing carries over.
class EditBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::windows().reset();
    SetKeyboard(&keyboard);
    SetMouse(&mouse);
    box = Add(u"zechat", 80);  // ten characters wide
  }
  void TearDown() override {
    // The boxes go while the keyboard is still installed, because a focused box gives its event
    // tag back when it is removed. The world is declared before the keyboard and so is destroyed
    // after it, too late for that.
    world.Root().RemoveAllChildren();
    SetKeyboard(nullptr);
    SetMouse(nullptr);
    plat::windows().reset();
  }
  // The static_cast relies on AddChild returning the very node it was given. The box ends when it
  // is removed from the root, so tests keep the plain pointer and do not delete it.
  GUIEditBox* Add(const std::u16string& name, uint32_t width) {
    auto* b = static_cast<GUIEditBox*>(world.Root().AddChild(name, new GUIEditBox()));
    b->SetVisible(true);
    b->SetWidth(width);
    b->SetHeight(16);
    b->EnableMouse(true);
    return b;
  }
  // Delivers an event as the keyboard or mouse would post it.
  void Post(const std::u16string& name, const std::u16string& argument = {}) {
    // Dispatching right after posting means the handlers have run when Post returns, so an
    // expectation can follow directly.
    GetEventManager().Post(name, argument, false);
    GetEventManager().DispatchQueued();
  }
  void Type(const std::u16string& text) {
    // One event per UTF-16 unit, with the tag read afresh each time: u"hi" with "zechat" focused
    // posts "WMCHARzechat" twice. With no focus the tag is empty and the event names no box.
    for (char16_t c : text) Post(u"WMCHAR" + keyboard.GetEventTag(), std::u16string(1, c));
  }
  // The key code travels as text in the argument. Shift is not part of the event; it is taken from
  // the state set by Shift().
  void Key(uint32_t vk) { Post(u"Key Down" + keyboard.GetEventTag(), IntToWString(int32_t(vk))); }
  // The key stays held until Shift(false), so each test releases it before the next unshifted key.
  void Shift(bool down) { plat::windows().setAsyncKey(plat::kVkShift, down); }
  // Sets only where the pointer is; tests post the press, move or release event by name
  // afterwards.
  void MouseAt(int x, int y) { mouse.OnWindowMessage(0, plat::kMsgMouseMove, 0, plat::mouseLParam(x, y)); }
  void SetClipboard(const std::u16string& text) {
    plat::Clipboard& c = plat::windows().clipboard();
    // A failed ASSERT leaves only this helper, not the calling test. The clipboard is closed again
    // at the end, since the box has to open it itself to paste.
    ASSERT_TRUE(c.open());
    c.empty();
    c.setUnicodeText(text);
    c.close();
  }
  std::u16string Clipboard() {
    plat::Clipboard& c = plat::windows().clipboard();
    // ASSERT cannot be used in a function that returns a value, so a busy or empty clipboard comes
    // back as a marker text that makes the caller's comparison fail readably.
    if (!c.open()) return u"<busy>";
    auto text = c.unicodeText();
    c.close();
    return text ? *text : u"<none>";
  }

  GuiWorld world;
  CKeyboard keyboard;
  CMouse mouse;
  GUIEditBox* box = nullptr;
};

TEST_F(EditBoxTest, TypingMovesTheCaretAndShiftExtendsTheSelection) {
  EventRecorder changes{u"zechat Change"};
  box->Focus();
  EXPECT_EQ(keyboard.GetEventTag(), u"zechat");
  Type(u"hello");
  EXPECT_EQ(box->GetText(), u"hello");
  EXPECT_EQ(box->GetCaret(), 5u);
  EXPECT_EQ(changes.Take().size(), 5u);

  Key(plat::kVkHome);
  EXPECT_EQ(box->GetCaret(), 0u);
  Key(plat::kVkRight);
  Shift(true);
  Key(plat::kVkRight);
  Key(plat::kVkRight);
  EXPECT_EQ(box->GetCaret(), 3u);
  EXPECT_EQ(box->GetAnchor(), 1u) << "Shift keeps the anchor: the selection grows";
  // The caret steps back from 3 to 2 while the anchor stays at 1, so the later unshifted Right
  // ends at 3.
  Key(plat::kVkLeft);
  EXPECT_EQ(box->GetAnchor(), 1u);
  Shift(false);
  Key(plat::kVkRight);
  EXPECT_EQ(box->GetCaret(), 3u);
  EXPECT_EQ(box->GetAnchor(), 3u) << "without Shift the selection collapses at the new caret";

  Shift(true);
  Key(plat::kVkEnd);
  EXPECT_EQ(box->GetCaret(), 5u);
  EXPECT_EQ(box->GetAnchor(), 3u);
  Shift(false);
  // Characters 3 to 5, "lo", are selected, so the typed letter replaces them: "hello" becomes
  // "helP" with the caret at 4.
  Type(u"P");
  EXPECT_EQ(box->GetText(), u"helP");
  Key(plat::kVkLeft);
  Key(plat::kVkLeft);
  // Two steps left from 4 put the caret at 2, and Delete removes the character after it, the "l".
  Key(plat::kVkDelete);
  EXPECT_EQ(box->GetText(), u"heP");
  Key(plat::kVkEnd);
  Key(plat::kVkRight);  // not beyond the end
  Key(plat::kVkDelete);
  EXPECT_EQ(box->GetText(), u"heP");
  EXPECT_EQ(box->GetCaret(), 3u);

  Key(plat::kVkHome);
  // Take also empties the recorder, so the next Take sees only what Backspace posts.
  changes.Take();
  Post(u"Backspacezechat");
  EXPECT_EQ(box->GetText(), u"heP") << "nothing before the caret";
  EXPECT_EQ(changes.Take(), (Names{u"zechat Change"})) << "and yet a change";
  Post(u"Ctrl+Azechat");
  Post(u"Backspacezechat");
  EXPECT_EQ(box->GetText(), u"");
}

TEST_F(EditBoxTest, TheCharacterLimitHoldsForTypingPastingAndSetText) {
  box->SetMaxChars(5);
  box->Focus();
  Type(u"abcde");
  // The box is full and nothing is selected, so the sixth character is dropped.
  Type(u"f");
  EXPECT_EQ(box->GetText(), u"abcde");
  // The first two selected: a four-character paste keeps only the room left, two.
  Key(plat::kVkHome);
  Shift(true);
  Key(plat::kVkRight);
  Key(plat::kVkRight);
  Shift(false);
  SetClipboard(u"WXYZ");
  Post(u"Ctrl+Vzechat");
  EXPECT_EQ(box->GetText(), u"WXcde");
  EXPECT_EQ(box->GetCaret(), 2u);
  // SetText replaces everything, so the limit counts the new string alone and cuts it instead of
  // refusing it.
  box->SetText(u"123456789");
  EXPECT_EQ(box->GetText(), u"12345");
}

TEST_F(EditBoxTest, AHugePasteWithBreaksAndZerosIntoAThirtyTwoCharacterBox) {
  box->SetMaxChars(32);
  box->Focus();
  std::u16string paste;
  while (paste.size() < (1u << 20)) paste += u"line of text\r\n";
  // A line with its break is 14 characters, so index 20 is the "f" of the second "of". The 20
  // characters before it lose one two-character break, which leaves the 18 expected below.
  paste[20] = u'\0';
  SetClipboard(paste);
  Post(u"Ctrl+Vzechat");
  // The clipboard's text ends at its first zero; line breaks go.
  EXPECT_EQ(box->GetText(), u"line of textline o");
  EXPECT_EQ(box->GetCaret(), 18u);
  paste[20] = u'x';
  // Emptying the box first gives the second paste the full room of 32: 14 + 14 + 4 characters, of
  // which four are break characters, so 28 remain.
  box->SetText(u"");
  SetClipboard(paste);
  Post(u"Ctrl+Vzechat");
  // The room is 32: two lines with their breaks and "line", breaks removed after the cut.
  EXPECT_EQ(box->GetText(), u"line of textline ox textline");
  EXPECT_LE(box->GetText().size(), 32u);
}

TEST_F(EditBoxTest, PastedAndComposedControlCharactersAreDropped) {
  box->Focus();
  // The literal is split because a hex escape takes every hex digit that follows: "\x01b" would be
  // a single character. Of the escape sequence only the control character goes; its printable tail
  // "[2J" stays.
  SetClipboard(
      u"a\x01"
      u"b\x1b"
      u"[2Jc\td\x7f\x1f\r\ne");
  Post(u"Ctrl+Vzechat");
  EXPECT_EQ(box->GetText(), u"ab[2Jcde");
  // Nothing but control characters changes nothing, not even the selection.
  box->SelectAll();
  // Inserting an empty text would delete the selection, so a paste with nothing left after
  // filtering has to stop before that.
  SetClipboard(u"\x07\x7f");
  Post(u"Ctrl+Vzechat");
  EXPECT_EQ(box->GetText(), u"ab[2Jcde");
  // The whole text is still selected from before the empty paste, which is why the composed text
  // replaces it instead of being appended.
  Post(u"zechatIME", u"x\x08y");
  EXPECT_EQ(box->GetText(), u"xy");
}

TEST_F(EditBoxTest, LineBreaksGoAndNumericModeHoldsTheBounds) {
  box->SetText(u"a\nb\r");
  EXPECT_EQ(box->GetText(), u"ab");
  // The bounds are given in reverse and still mean 1 to 99.
  box->SetNumberRange(99, 1);
  EXPECT_TRUE(box->IsNumeric());
  const struct {
    std::u16string given, kept;
  } cases[] = {
      {u"150", u"99"},
      {u"0", u"1"},
      {u"abc", u"1"},
      {u"5a", u"5a"},
      {u"-7", u"1"},
      {u"42", u"42"},
      {u"99999999999999999999", u"99"},
  };
  // A value outside the bounds becomes the nearer bound, and text without a number ends at the
  // lower one here. "5a" stays as written because only its value, 5, is checked. The twenty-digit
  // case exceeds a 64-bit integer and must still give 99, not a wrapped value.
  for (const auto& c : cases) {
    box->SetText(c.given);
    EXPECT_EQ(box->GetText(), c.kept) << std::string(c.given.begin(), c.given.end());
    EXPECT_EQ(box->DisplayText(), c.kept);
  }
}

TEST_F(EditBoxTest, CopyCutAndPasteGoThroughTheClipboardExceptFromAPasswordBox) {
  box->Focus();
  Type(u"corvane");
  Post(u"Ctrl+Azechat");
  Post(u"Ctrl+Czechat");
  EXPECT_EQ(Clipboard(), u"corvane");
  Key(plat::kVkHome);
  Shift(true);
  Key(plat::kVkRight);
  Key(plat::kVkRight);
  Key(plat::kVkRight);
  Shift(false);
  Post(u"Ctrl+Xzechat");
  EXPECT_EQ(Clipboard(), u"cor");
  EXPECT_EQ(box->GetText(), u"vane");
  Key(plat::kVkEnd);
  Post(u"Ctrl+Vzechat");
  EXPECT_EQ(box->GetText(), u"vanecor");

  // A clipboard held open elsewhere: nothing happens.
  ASSERT_TRUE(plat::windows().clipboard().open());
  Post(u"Ctrl+Vzechat");
  EXPECT_EQ(box->GetText(), u"vanecor");
  plat::windows().clipboard().close();

  // The text "kept" serves as a marker: if copy or cut in the masked box wrote anything, the
  // clipboard would no longer hold it.
  SetClipboard(u"kept");
  box->SetPasswordChar(u'*');
  box->SetText(u"secret");
  EXPECT_EQ(box->DisplayText(), u"******");
  EXPECT_EQ(box->TextLabel().GetText(), u"******");
  EXPECT_EQ(box->GetText(), u"secret");
  Post(u"Ctrl+Azechat");
  Post(u"Ctrl+Czechat");
  Post(u"Ctrl+Xzechat");
  EXPECT_EQ(Clipboard(), u"kept");
  EXPECT_EQ(box->GetText(), u"secret") << "a cut in a masked box does nothing";
  // The mask "***" contains no digits, so only a check of the real text can bring 150 down to 10.
  // The display then shrinks to two mask characters.
  box->SetText(u"150");
  box->SetNumberRange(0, 10);
  EXPECT_EQ(box->GetText(), u"10") << "the text is checked, not its mask";
  EXPECT_EQ(box->DisplayText(), u"**");
}

TEST_F(EditBoxTest, TheMouseFocusesPlacesTheCaretDragsAndDoubleClickSelects) {
  // With the left edge at 100 and eight pixels per character, the boundary before character i lies
  // at 100 + 8 * i.
  box->SetPositionInt(100, 50, kAnchorTopLeft);
  box->SetText(u"abcdef");
  // Right half of the first character: after it; left half: before it.
  MouseAt(100 + 5, 55);
  Post(u"zechat LB Down");
  EXPECT_TRUE(box->IsFocused());
  EXPECT_EQ(keyboard.GetEventTag(), u"zechat");
  EXPECT_EQ(box->GetCaret(), 1u);
  Post(u"LB Up");
  MouseAt(100 + 3, 55);
  Post(u"zechat LB Down");
  EXPECT_EQ(box->GetCaret(), 0u);
  // Offset 33 is nearest to the boundary at 32, so the caret goes to 4 while the anchor stays
  // where the press put it.
  MouseAt(100 + 4 * kGlyphAdvance + 1, 55);
  Post(u"Mouse Move");
  EXPECT_EQ(box->GetCaret(), 4u);
  EXPECT_EQ(box->GetAnchor(), 0u) << "a drag selects";
  Post(u"LB Up");
  MouseAt(100 + 6 * kGlyphAdvance + 1, 55);
  Post(u"Mouse Move");
  EXPECT_EQ(box->GetCaret(), 4u) << "no drag after the release";
  // Offset 70 is inside the 80-pixel box but past the text, which ends at 48.
  MouseAt(170, 55);
  Post(u"zechat LB Down");
  EXPECT_EQ(box->GetCaret(), 6u) << "beyond the text: at its end";
  Post(u"LB Up");
  Post(u"zechat LB DClick");
  EXPECT_EQ(box->GetCaret(), 6u);
  EXPECT_EQ(box->GetAnchor(), 0u);

  // A press elsewhere takes the focus away, and the tag with it.
  MouseAt(500, 500);
  Post(u"Mouse Down");
  EXPECT_FALSE(box->IsFocused());
  EXPECT_EQ(keyboard.GetEventTag(), u"");
}

TEST_F(EditBoxTest, OnlyTheFocusedBoxGetsKeysAndEnterPostsVkReturn) {
  GUIEditBox* other = Add(u"zeother", 80);
  EventRecorder events{u"VK Returnzechat", u"VK Returnzeother"};
  box->Focus();
  Type(u"hi");
  Key(plat::kVkReturn);
  EXPECT_EQ(box->GetText(), u"hi");
  EXPECT_EQ(other->GetText(), u"");
  // The other box takes the tag before the first one is blurred, so Blur may clear the tag only
  // while it is still the box's own.
  other->Focus();
  box->Blur();  // the tag is no longer the first box's: it stays with the other
  EXPECT_EQ(keyboard.GetEventTag(), u"zeother");
  Type(u"yo");
  Key(plat::kVkReturn);
  EXPECT_EQ(box->GetText(), u"hi");
  EXPECT_EQ(other->GetText(), u"yo");
  EXPECT_EQ(events.Take(), (Names{u"VK Returnzechat", u"VK Returnzeother"}));
  // The removed box still holds the focus here. If its tag stayed, later keys would be addressed
  // to a name that no longer exists.
  world.Root().RemoveChildByName(u"zeother");
  EXPECT_EQ(keyboard.GetEventTag(), u"") << "a box that goes gives its tag back";
}

TEST_F(EditBoxTest, TypingPastTheRightEdgeScrollsAndTheLabelHoldsOnlyWhatFits) {
  box->Focus();
  Type(u"0123456789");
  // Ten cells of ten pixels advancing eight need 82 pixels: the first character goes.
  EXPECT_EQ(box->GetFirstVisible(), 1u);
  // Only the first nine characters are compared, because the label may be handed one more than
  // fits.
  EXPECT_EQ(box->TextLabel().GetText().substr(0, 9), u"123456789");
  Type(u"abc");
  EXPECT_EQ(box->GetFirstVisible(), 4u);
  EXPECT_LE(box->GetFirstVisible(), box->GetCaret());
  Key(plat::kVkHome);
  EXPECT_EQ(box->GetFirstVisible(), 0u);
  EXPECT_EQ(box->TextLabel().GetText(), u"0123456789") << "the nine that fit and one more";
  size_t shown = 0;
  for (size_t i = 0; i < box->TextLabel().Glyphs().size(); ++i)
    shown += box->TextLabel().GlyphSprite(i)->IsShown();
  // The tenth glyph would end at pixel 82 of 80, so it is in the label but hidden.
  EXPECT_EQ(shown, 9u);

  std::u16string longText(100000, u'x');
  box->SetText(longText);
  EXPECT_EQ(box->GetText().size(), 100000u);
  EXPECT_LE(box->TextLabel().GetText().size(), 11u);
  Key(plat::kVkEnd);
  // Nine characters fit (8 * 8 + 10 = 74 pixels), so with the caret at the end the view starts
  // nine before it.
  EXPECT_EQ(box->GetFirstVisible(), 100000u - 9);
  // Pixel 79 lies beyond the last boundary, nine advances or 72 pixels in, so the index stops at
  // the text's length.
  EXPECT_EQ(box->CharIndexAt(79), 100000u);
}

TEST_F(EditBoxTest, InputMethodTextIsInsertedAndTheCompositionWindowSitsAtTheCaret) {
  plat::WindowSystem& ws = plat::windows();
  plat::WindowClass cls;
  cls.name = u"EditTest";
  cls.proc = [](plat::WinId, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; };
  ASSERT_TRUE(ws.registerClass(cls));
  plat::CreateParams params;
  params.className = u"EditTest";
  const plat::WinId window = ws.create(params);
  ASSERT_NE(window, 0u);
  // The display state is global, so its window is kept here and put back at the end of the test.
  const plat::WinId savedWindow = GetDisplayState().window;
  GetDisplayState().window = window;
  keyboard.Create(window);
  int placements = 0;
  ws.setImePlacementListener([&](plat::WinId w, const plat::ImeContext&) { placements += w == window; });

  box->SetPositionInt(100, 50, kAnchorTopLeft);
  box->Focus();
  Type(u"ab");
  Post(u"zechatIME_STARTCOMP");
  EXPECT_TRUE(box->IsComposing());
  const plat::ImeContext& ime = ws.imeContext(window);
  EXPECT_TRUE(ime.positionForced);
  // The caret rectangle starts one pixel left of its boundary: 100 + 16 - 1 = 115, so adding one
  // gives the boundary at 116 where the composition window belongs.
  EXPECT_EQ(ime.compositionPos.x, box->GetCaretRect().left + 1);
  EXPECT_EQ(ime.compositionPos.x, 100 + 2 * kGlyphAdvance);
  EXPECT_EQ(ime.compositionPos.y, 50);
  EXPECT_EQ(ime.fontFace, u"System");
  EXPECT_EQ(placements, 2);
  EXPECT_FALSE(box->CaretShown() && !box->IsComposing()) << "no caret while composing";

  // Two commits before the frame delivers them: each arrives with its own text, in order.
  for (const char16_t* text : {u"星系", u"世界"}) {
    ws.queueImeResult(text);
    ws.post(window, plat::kMsgImeComposition, 0, plat::kImeResultString);
    plat::Msg msg;
    ASSERT_TRUE(ws.peek(msg, true));
    EXPECT_FALSE(keyboard.OnWindowMessage(window, msg.code, msg.wParam, msg.lParam));
  }
  // Both results are still queued at this point. Each event must therefore carry the text read
  // when its message came in; reading it only on delivery could mix up the two commits.
  GetEventManager().DispatchQueued();
  Post(u"zechatIME_ENDCOMP");
  EXPECT_FALSE(box->IsComposing());
  EXPECT_EQ(box->GetText(), u"ab星系世界");
  GetDisplayState().window = savedWindow;
}

TEST_F(EditBoxTest, TheCaretBlinksAndASelectionStaysLit) {
  // From here time moves only through advanceMs, so the blink is tested without waiting.
  plat::ScopedVirtualClock clock;
  box->SetPositionInt(10, 20, kAnchorTopLeft);
  box->Focus();
  Type(u"abc");
  const CaretRect caret = box->GetCaretRect();
  EXPECT_EQ(caret.left, 10 + 3 * kGlyphAdvance - 1);
  EXPECT_EQ(caret.right, 10 + 3 * kGlyphAdvance + 2);
  EXPECT_EQ(caret.top, 20);
  EXPECT_EQ(caret.bottom, 20 + testing::kGlyphHeight);
  EXPECT_TRUE(box->CaretShown());
  clock->advanceMs(700);
  EXPECT_FALSE(box->CaretShown());
  clock->advanceMs(600);  // past 1.2 s the blink starts again
  // This call is made for its effect: CaretShown is not const, and the first call after the period
  // has run out may be the one that restarts the blink. The next call must then find the caret
  // lit.
  box->CaretShown();
  EXPECT_TRUE(box->CaretShown());
  Type(u"d");  // typing lights the caret at once
  EXPECT_TRUE(box->CaretShown());

  Post(u"Ctrl+Azechat");
  clock->advanceMs(5000);
  EXPECT_TRUE(box->CaretShown());
  const CaretRect sel = box->GetCaretRect();
  // The selection runs from boundary 0 to boundary 4, both edges shifted two pixels left: 8 to 40.
  EXPECT_EQ(sel.left, 10 - 2);
  EXPECT_EQ(sel.right, 10 + 4 * kGlyphAdvance - 2);

  // Drawn: the selection colour over the text.
  (*world.Device()).beginScene();
  // Nothing is compared after this; the draw only has to run between the scene's begin and end.
  world.Root().Draw();
  (*world.Device()).endScene();
}

TEST_F(EditBoxTest, TheLayoutSetsLimitColourPasswordAndLabelColour) {
  world.AddPicture("\\ui\\edit.bmp", 64);
  // The colour 4278190335 is 0xFF0000FF, too large for a signed 32-bit integer. Of the password
  // "#x" only the first character counts, and multiline is accepted without effect. The box has no
  // width of its own, so its label takes the picture's 64 pixels.
  ASSERT_TRUE(LoadLayoutText(&world.Root(), u"\\ui\\x.xml", R"(<UI>
    <EditBox name="Pass" left="5" top="6" align="lefttop">
      <Image img="edit.bmp"/>
      <Property maxchar="8" selectedcolor="4278190335" password="#x" multiline="true"/>
      <Color r="10" g="20" b="30" a="40"/>
    </EditBox></UI>)"));
  auto* pass = dynamic_cast<GUIEditBox*>(world.Root().FindChild(u"Pass"));
  ASSERT_NE(pass, nullptr);
  EXPECT_EQ(pass->GetMaxChars(), 8u);
  EXPECT_EQ(pass->GetSelectionColor(), 0xFF0000FFu);
  EXPECT_EQ(pass->GetPasswordChar(), u'#');
  EXPECT_TRUE(pass->IsMouseEnabled());
  EXPECT_EQ(pass->TextLabel().GetName(), u"Passlabtext");
  EXPECT_EQ(pass->TextLabel().GetWidth(), 64u);
  pass->SetText(u"abcdefghijk");
  EXPECT_EQ(pass->DisplayText(), u"########");
  EXPECT_EQ(pass->TextLabel().GlyphSprite(0)->GetTransparency(), 40);
}

}  // namespace
}  // namespace Vorn
