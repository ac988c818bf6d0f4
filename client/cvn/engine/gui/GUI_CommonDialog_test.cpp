// The common dialog: names numbered by the load counter, priorities, the OK and third
// events with the typed text, the unload sequence, cancel through the layout, two
// dialogs at once, the program's exit, a layout without a window; and a whole run on the
// engine's main loop where a script types, pastes and presses Enter into a modal text
// question while a click outside the dialog reaches nothing.
#include "client/cvn/engine/gui/GUI_CommonDialog.h"

#include <gtest/gtest.h>

#include "client/cvn/engine/gui/GUIButton.h"
#include "client/cvn/engine/gui/GUIEditBox.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/LayoutLoader.h"
#include "client/cvn/engine/gui/testing/EngineLoopKit.h"
#include "client/cvn/engine/gui/testing/GuiTestKit.h"
#include "client/cvn/engine/input/Keyboard.h"
#include "client/cvn/engine/input/Mouse.h"
#include "client/cvn/engine/package/zPak.h"
#include "platform/testing/TestDriver.h"
#include "platform/window/WindowSystem.h"

namespace Vorn {
namespace {

using testing::EventRecorder;
using testing::GuiWorld;
using Names = std::vector<std::u16string>;

// A text question: backdrop over the whole 640 x 480 screen, a window at (200, 150) with
// the message, the input box, OK (which Enter in the box clicks), Cancel (which unloads
// the window) and a third button.
constexpr char kInputLayout[] = R"(<UI>
  <Plane name="ACommonDialog_Back<COUNT>" left="0" top="0" align="lefttop">
    <Image img="\t\back.bmp"><RECT left="0" top="0" right="16" bottom="16" maxwidth="640" maxheight="480"/></Image>
    <Visible value="1"/>
  </Plane>
  <Plane name="CommonDialog<COUNT>" left="200" top="150" align="lefttop">
    <Image img="\t\win.bmp"/>
    <Visible value="1"/>
    <AutoClose CancelButton="ComCancel<COUNT>"/>
    <SubLayers>
      <Label name="labCom"><RECT left="10" top="10" right="230" bottom="30"/><Visible value="1"/></Label>
      <EditBox name="txtInput<COUNT>" left="10" top="40" align="lefttop">
        <Image img="\t\edit.bmp"><RECT left="0" top="0" right="200" bottom="20"/></Image>
        <Visible value="1"/>
        <Property maxchar="32"/>
      </EditBox>
      <Button name="ComOk<COUNT>" left="10" top="100" align="lefttop">
        <Image img="\t\btn.bmp"/><Visible value="1"/>
        <Events><Key event="VK ReturntxtInput<COUNT>" act="OnClick"/></Events>
      </Button>
      <Button name="ComCancel<COUNT>" left="80" top="100" align="lefttop"><Image img="\t\btn.bmp"/><Visible value="1"/></Button>
      <Button name="ComThree<COUNT>" left="150" top="100" align="lefttop"><Image img="\t\btn.bmp"/><Visible value="1"/>
        <SubLayers><Label name="labbt"><RECT left="0" top="0" right="40" bottom="20"/></Label></SubLayers>
      </Button>
    </SubLayers>
  </Plane>
</UI>)";

void AddDialogFiles(GuiWorld& world) {
  world.AddPicture("\\t\\back.bmp", 16, 0xFF000000);
  world.AddPicture("\\t\\win.bmp", 240, 0xFF203040);
  world.AddPicture("\\t\\edit.bmp", 256, 0xFF101010);
  world.AddPicture("\\t\\btn.bmp", 48, 0xFF406080);
  world.AddText("\\t\\Common_Input.xml", kInputLayout);
  world.AddText("\\t\\NoWindow.xml", "<UI><Plane name=\"Other<COUNT>\"/></UI>");
  world.AddText("\\t\\Common.xml", R"(<UI>
  <Plane name="ACommonDialog_Back<COUNT>"><Image img="\t\back.bmp"/><Visible value="1"/></Plane>
  <Plane name="CommonDialog<COUNT>"><Image img="\t\win.bmp"/><Visible value="1"/><SubLayers>
    <Label name="labCom"><RECT left="10" top="10" right="230" bottom="30"/><Visible value="1"/></Label>
    <Button name="ComOk<COUNT>"><Image img="\t\btn.bmp"/><Visible value="1"/></Button>
  </SubLayers></Plane>
</UI>)");
}

class CommonDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AddDialogFiles(world);
    SetKeyboard(&keyboard);
    SetMouse(&mouse);
    ui = world.Root().CreateChild(u"UI");
  }
  void TearDown() override {
    Deliver(u"Program Exit");
    SetKeyboard(nullptr);
    SetMouse(nullptr);
  }
  void Deliver(const std::u16string& name, const std::u16string& argument = {}) {
    GetEventManager().Post(name, argument, false);
    GetEventManager().DispatchQueued();
  }
  GUI_CommonDialog* Open(const std::u16string& okEvent) {
    return GUI_CommonDialog::ShowMessageBox(ui, u"\\t\\Common_Input.xml", u"Your name?", okEvent, u"Later",
                                            u"Three");
  }

  GuiWorld world;
  CKeyboard keyboard;
  CMouse mouse;
  SceneNode* ui = nullptr;
};

TEST_F(CommonDialogTest, OkPostsTheTypedTextThenTheDialogEndsWithItsUnloadEvent) {
  GUI_CommonDialog* dialog = Open(u"Answer");
  const std::u16string n = IntToWString(dialog->Number());
  EXPECT_EQ(n, IntToWString(GetLayoutLoadCounter()));
  ASSERT_NE(dialog->Root(), nullptr);
  EXPECT_EQ(dialog->Root()->GetName(), u"CommonDialog" + n);
  EXPECT_EQ(dialog->Root()->GetPriority(), GUI_CommonDialog::kWindowPriority);
  ASSERT_NE(dialog->Backdrop(), nullptr);
  EXPECT_EQ(dialog->Backdrop()->GetPriority(), GUI_CommonDialog::kBackdropPriority);
  EXPECT_EQ(ui->ChildDrawList().back(), dialog->Root()) << "drawn above everything";
  EXPECT_EQ(dialog->MessageLabel()->GetText(), u"Your name?");
  auto* three = dynamic_cast<GUIButton*>(dialog->Root()->FindChild(u"ComThree" + n));
  ASSERT_NE(three, nullptr);
  EXPECT_EQ(static_cast<GUILabel*>(three->FindChild(u"labbt"))->GetText(), u"Later");
  GUIEditBox* input = dialog->InputBox();
  ASSERT_NE(input, nullptr);
  EXPECT_TRUE(input->IsFocused());
  EXPECT_EQ(keyboard.GetEventTag(), u"txtInput" + n);

  EventRecorder events{u"Answer", u"Answer UnLoad", u"Three"};
  for (char16_t c : std::u16string(u"Vega")) Deliver(u"WMCHARtxtInput" + n, std::u16string(1, c));
  Deliver(u"Key DowntxtInput" + n, u"13");  // Enter clicks OK through the layout's binding
  EXPECT_EQ(events.Take(), (Names{u"Answer|Vega", u"Answer UnLoad"}));
  EXPECT_EQ(ui->FindChild(u"CommonDialog" + n), nullptr);
  EXPECT_EQ(ui->FindChild(u"ACommonDialog_Back" + n), nullptr);
  EXPECT_EQ(keyboard.GetEventTag(), u"");
}

TEST_F(CommonDialogTest, CancelThroughTheLayoutAndTheThirdButton) {
  GUI_CommonDialog* first = Open(u"First");
  const std::u16string n1 = IntToWString(first->Number());
  GUI_CommonDialog* second = Open(u"Second");
  const std::u16string n2 = IntToWString(second->Number());
  EXPECT_NE(n1, n2);
  EventRecorder events{u"First", u"First UnLoad", u"Second", u"Second UnLoad", u"Three"};
  // Cancel unloads the window: only the unload event.
  Deliver(u"ComCancel" + n2 + u" Click");
  EXPECT_EQ(events.Take(), (Names{u"Second UnLoad"}));
  EXPECT_EQ(ui->FindChild(u"ACommonDialog_Back" + n2), nullptr) << "the backdrop goes with the window";
  // The first dialog still answers its own buttons only.
  Deliver(u"ComThree" + n1 + u" Click");
  EXPECT_EQ(events.Take(), (Names{u"Three", u"First UnLoad"}));
}

TEST_F(CommonDialogTest, ANoticeWithoutEventNamesAndTheProgramsExit) {
  GUI_CommonDialog* notice = GUI_CommonDialog::ShowMessageBox(ui, u"\\t\\Common_Input.xml", u"Done", u"");
  const std::u16string n = IntToWString(notice->Number());
  EventRecorder events{u"", u" UnLoad"};
  Deliver(u"ComOk" + n + u" Click");
  EXPECT_EQ(events.Take(), (Names{u" UnLoad"})) << "the empty event reaches nobody";

  GUI_CommonDialog* open = Open(u"Open");
  EventRecorder unload{u"Open UnLoad"};
  EXPECT_NE(keyboard.GetEventTag(), u"");
  Deliver(u"Program Exit");
  EXPECT_EQ(unload.Take(), (Names{u"Open UnLoad"}));
  EXPECT_EQ(keyboard.GetEventTag(), u"");
  (void)open;  // deleted by the exit; the sanitiser sees a leak otherwise
}

TEST_F(CommonDialogTest, EnterAndEscCloseTheLastNoticeAndEscCancelsAQuestion) {
  GUI_CommonDialog* question = Open(u"Question");
  const std::u16string q = IntToWString(question->Number());
  GUI_CommonDialog* first = GUI_CommonDialog::ShowMessageBox(ui, u"\\t\\Common.xml", u"One", u"Seen");
  GUI_CommonDialog* second = GUI_CommonDialog::ShowMessageBox(ui, u"\\t\\Common.xml", u"Two", u"");
  const std::u16string n1 = IntToWString(first->Number()), n2 = IntToWString(second->Number());
  EventRecorder events{u"Seen", u"Seen UnLoad", u"Question", u"Question UnLoad"};
  EXPECT_EQ(keyboard.GetEventTag(), u"__CommonDialog");
  // Enter closes the notice on top only; the one below keeps the keyboard.
  Deliver(u"Enter Key Down__CommonDialog");
  EXPECT_EQ(ui->FindChild(u"CommonDialog" + n2), nullptr);
  EXPECT_NE(ui->FindChild(u"CommonDialog" + n1), nullptr);
  EXPECT_NE(ui->FindChild(u"CommonDialog" + q), nullptr);
  GetEventManager().DispatchQueued();
  EXPECT_EQ(keyboard.GetEventTag(), u"__CommonDialog");
  // Esc closes the next notice as its OK does.
  Deliver(u"Esc Key Down__CommonDialog");
  GetEventManager().DispatchQueued();
  EXPECT_EQ(events.Take(), (Names{u"Seen", u"Seen UnLoad"}));
  EXPECT_EQ(ui->FindChild(u"CommonDialog" + n1), nullptr);
  // The question below gets its input box back: Enter there is the layout's, Esc cancels.
  EXPECT_EQ(keyboard.GetEventTag(), u"txtInput" + q);
  Deliver(u"Enter Key Down__CommonDialog");
  EXPECT_NE(ui->FindChild(u"CommonDialog" + q), nullptr) << "Enter does not answer a question";
  Deliver(u"Esc Key DowntxtInput" + q);
  GetEventManager().DispatchQueued();
  EXPECT_EQ(events.Take(), (Names{u"Question UnLoad"}));
  EXPECT_EQ(ui->FindChild(u"CommonDialog" + q), nullptr);
  EXPECT_EQ(keyboard.GetEventTag(), u"");
}

TEST_F(CommonDialogTest, ALayoutWithoutAWindowShowsNothingAndRestrictsNothing) {
  keyboard.SetEventTag(u"zeChat");
  GUI_CommonDialog* dialog = GUI_CommonDialog::ShowMessageBox(ui, u"\\t\\NoWindow.xml", u"Lost", u"Lost");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->Root(), nullptr);
  EXPECT_EQ(keyboard.GetEventTag(), u"zeChat");
  // A file that does not load must not pick up another dialog's window either.
  GUI_CommonDialog* open = Open(u"Open");
  // A missing file ends the program unless a handler takes it.
  GetzPak().SetMissingFileHandler([](const std::string&) {});
  GUI_CommonDialog* missing = GUI_CommonDialog::ShowMessageBox(ui, u"\\t\\Missing.xml", u"?", u"Missing");
  GetzPak().SetMissingFileHandler({});
  EXPECT_EQ(missing->Root(), nullptr);
  EXPECT_NE(open->Root(), nullptr);
  EventRecorder events{u"Lost UnLoad", u"Missing UnLoad", u"Open UnLoad"};
  Deliver(u"Program Exit");  // frees all three
  EXPECT_EQ(events.Take(), (Names{u"Open UnLoad"}));
}

// ---- a whole run on the main loop ------------------------------------------------------

class DialogOnMainLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    AddDialogFiles(world);
    ui = loop.Ui();
    ASSERT_TRUE(LoadLayoutText(ui, u"\\t\\Screen.xml", R"(<UI>
      <Button name="Behind" left="20" top="20" align="lefttop"><Image img="\t\btn.bmp"/><Visible value="1"/></Button>
    </UI>)"));
    GetEventManager().DispatchQueued();
  }
  void TearDown() override {
    GetEventManager().Post(u"Program Exit", {}, false);
    GetEventManager().DispatchQueued();
  }
  std::unique_ptr<plat::ScriptRunner> Run(const std::string& script) { return loop.Run(script); }

  plat::TestDriver driver;
  GuiWorld world{640, 480};
  testing::EngineLoop loop{world};
  SceneNode* ui = nullptr;
};

TEST_F(DialogOnMainLoop, ATextQuestionTakesTypingAndAPasteAndClicksOutsideReachNothing) {
  // Unrestricted, a click on the screen's button is a click.
  EventRecorder behind{u"Behind Click"};
  auto before = Run("click 30 30\nwait Behind Click 5\nquit\n");
  EXPECT_TRUE(before->failure().empty()) << before->failure();
  behind.Take();

  plat::Clipboard& clipboard = plat::windows().clipboard();
  ASSERT_TRUE(clipboard.open());
  clipboard.empty();
  clipboard.setUnicodeText(u" Prime");
  clipboard.close();
  GUI_CommonDialog* dialog =
      GUI_CommonDialog::ShowMessageBox(ui, u"\\t\\Common_Input.xml", u"Name the fleet", u"FleetName");
  EventRecorder answer{u"FleetName", u"FleetName UnLoad"};
  // Nothing outside the dialog's own controls takes a button, its backdrop neither.
  behind.Listen(u"ACommonDialog_Back" + IntToWString(dialog->Number()) + u" LB Down");
  auto runner =
      Run("type Vega\n"
          "key Ctrl+V\n"
          "click 30 30\n"    // on the screen's button, behind the backdrop
          "click 215 195\n"  // on the dialog's input box: still focused, typing goes on
          "key End\n"
          "type !\n"
          "key Enter\n"
          "wait FleetName UnLoad 5\n"
          "quit\n");
  EXPECT_TRUE(runner->failure().empty()) << runner->failure();
  EXPECT_EQ(answer.seen, (Names{u"FleetName|Vega Prime!", u"FleetName UnLoad"}));
  EXPECT_TRUE(behind.Take().empty()) << "the click outside the dialog reached the screen";

  // With the dialog gone the screen takes clicks again.
  auto after = Run("click 30 30\nwait Behind Click 5\nquit\n");
  EXPECT_TRUE(after->failure().empty()) << after->failure();
}

}  // namespace
}  // namespace Vorn
