// The chat's design links in a logged-in session: a Ctrl-click with the real mouse on a
// line with a link asks the server for the design or shows the cached one, the server's
// design data opens the ship-info popup at the pointer, the popup's buttons, the design
// slots that decide whether a design can be copied, and design data that is damaged.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "client/cvn/engine/gui/GUIEditBox.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUIList.h"
#include "client/cvn/engine/input/Mouse.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/fleet/FormDesign.h"
#include "client/cvn/game/session/testing/SessionTestKit.h"
#include "client/cvn/game/social/Chat.h"
#include "client/cvn/game/social/testing/ChatSessionKit.h"
#include "include/common/CommandCodes.h"
#include "platform/keys/Keys.h"
#include "platform/window/WindowSystem.h"
#include "tools/testrecords/RecordBuilders.h"

namespace {

using namespace sessiontest;
namespace tr = testrecords;

std::string Field(std::u16string_view text, size_t bytes) {
  std::string f = Wide(std::u16string(text)).substr(0, bytes);
  f.resize(bytes, '\0');
  return f;
}

std::string ChannelLine(std::u16string_view sender, int32_t channel, std::u16string_view text) {
  return Field(u"", 20) + Field(u"", 6) + Field(sender, 20) + Int(channel) + Wide(std::u16string(text));
}

std::u16string LinkLine(int32_t id, std::u16string_view name) {
  return u"[DESIGNLINK|" + Vorn::IntToWString(id) + u"|" + std::u16string(name) + u"] <-- CTRL + Click!";
}

// A design on hull 1 with two lasers (component 1) and a plate (component 2).
ShipDesign LinkedDesign(int32_t id, const std::u16string& name) {
  ShipDesign d = tr::Design(id, name, 1);
  d.components[0] = {1, 2};
  d.components[1] = {2, 1};
  return d;
}

class ChatLinkTest : public chattest::BoxFontSessionTest {
 protected:
  void SetUp() override {
    BoxFontSessionTest::SetUp();
    StartSession("session");
    // The session's notice covers the screen: the player closes it first.
    std::vector<std::u16string> ok;
    for (const auto& [name, node] : app->InterfaceRoot()->Children())
      if (name.starts_with(u"CommonDialog"))
        for (const auto& [child, button] : node->Children())
          if (child.starts_with(u"ComOk")) ok.push_back(child);
    for (const std::u16string& name : ok) Post(name + u" Click");
    previousMouse_ = Vorn::GetMouse();
    mouse_ = std::make_unique<Vorn::CMouse>();
    ASSERT_TRUE(mouse_->Create(0));
    Vorn::SetMouse(mouse_.get());
    ASSERT_EQ(chat().Channel(), kChannelGalaxy) << "the session picked the galaxy channel";
  }
  void TearDown() override {
    plat::windows().setAsyncKey(plat::kVkControl, false);
    Vorn::SetMouse(previousMouse_);
    BoxFontSessionTest::TearDown();
    Vorn::SceneNode& root = Vorn::GetSceneManager().GetRoot();
    if (root.FindChild(u"Mouse")) root.RemoveChildByName(u"Mouse");
    mouse_.reset();
  }
  std::string ExtraLanguage() const override { return "SHIPN=Falcon Mk II\r\n"; }
  Chat& chat() { return game().ChatWindow(); }
  void Post(const std::u16string& name, const std::u16string& argument = u"") {
    Vorn::GetEventManager().Post(name, argument, true);
  }
  // Sends a message from the server and waits until a line of the nation's list (hidden)
  // sent after it shows, so the message has been handled.
  void FromServer(uint16_t code, const std::string& payload) {
    static int marks = 0;
    const std::u16string mark = u"mark " + Vorn::IntToWString(++marks);
    ASSERT_TRUE(server->Send(code, payload));
    ASSERT_TRUE(server->Send(cmd::kChatChannelLine, ChannelLine(u"", kChannelNation, mark)));
    ASSERT_TRUE(PumpUntil([&] { return !chat().Lines(0).empty() && chat().Lines(0).back().text == mark; }));
  }
  // A line from Bob in the galaxy's list, which is shown.
  void SayInGalaxy(std::u16string_view text) {
    FromServer(cmd::kChatChannelLine, ChannelLine(u"Bob", kChannelGalaxy, text));
  }
  void Move(int32_t x, int32_t y) {
    mouse_->OnWindowMessage(0, plat::kMsgMouseMove, 0, plat::mouseLParam(x, y));
    Vorn::GetEventManager().DispatchQueued();
  }
  // A left click at the point, with Ctrl held as a player holds it: the key goes down first
  // (the lists take the mouse), the button is pressed and let go, then the key goes up.
  void Click(int32_t x, int32_t y, bool ctrl) {
    if (ctrl) {
      plat::windows().setAsyncKey(plat::kVkControl, true);
      Post(u"Ctrl Key Down");
    }
    Move(x, y);
    mouse_->OnWindowMessage(0, plat::kMsgLButtonDown, 0, plat::mouseLParam(x, y));
    mouse_->OnWindowMessage(0, plat::kMsgLButtonUp, 0, plat::mouseLParam(x, y));
    Vorn::GetEventManager().DispatchQueued();
    if (ctrl) {
      plat::windows().setAsyncKey(plat::kVkControl, false);
      Post(u"Ctrl Key Up");
    }
  }
  // Clicks the middle of a row of the galaxy list; -1: its newest row.
  void ClickRow(int32_t row, bool ctrl = true) {
    Vorn::GUIList* list = chat().List(1);
    if (row < 0) row = list->GetItemCount() - 1;
    Vorn::SceneNode* node = list->GetItem(row);
    ASSERT_NE(node, nullptr);
    Click(node->GetScreenX() + 30, node->GetScreenY() + int32_t(node->GetHeight()) / 2, ctrl);
  }
  Vorn::SceneNode* Popup() { return Find(app->InterfaceRoot(), u"picChatShipInfo"); }
  bool PopupShown() { return Popup()->IsVisible(); }
  Vorn::EventBase* AddButton() { return dynamic_cast<Vorn::EventBase*>(Find(Popup(), u"BtAddDesign")); }
  std::u16string PopupText(const char16_t* label) {
    auto* l = dynamic_cast<Vorn::GUILabel*>(Find(Popup(), label));
    return l ? l->GetText() : u"<none>";
  }
  std::optional<cvn::testserver::Message> Sent(uint16_t code, int ms = 2000) {
    return server->Expect(code, std::chrono::milliseconds(ms));
  }
  void SetSlots(std::initializer_list<uint32_t> ids, uint32_t fill = 0) {
    PlayerRecord& player = app->Player();
    std::fill(std::begin(player.designSlots), std::end(player.designSlots), fill);
    std::copy(ids.begin(), ids.end(), player.designSlots);
  }

  Vorn::CMouse* previousMouse_ = nullptr;
  std::unique_ptr<Vorn::CMouse> mouse_;
};

// The first Ctrl-click on a link asks the server; its answer opens the popup at the pointer
// with the design's rows, name, statistics and the cost of a design, and caches the
// design, so the next Ctrl-click shows it without asking again.
TEST_F(ChatLinkTest, ACtrlClickOnALinkAsksForTheDesignAndItsDataOpensThePopup) {
  ComponentRecord plate = tr::Component(2, u"Plate");
  app->Tables().components.Insert(plate);
  SayInGalaxy(LinkLine(57, u"Falcon"));
  ClickRow(-1);
  auto asked = Sent(cmd::kRequestChatDesign);
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->payload, Int(57));
  EXPECT_FALSE(PopupShown()) << "the popup waits for the design";

  FromServer(cmd::kChatDesign, Bytes(LinkedDesign(57, u"LNG(SHIPN)")));
  ASSERT_TRUE(PopupShown());
  EXPECT_EQ(chat().PopupDesignId(), 57);
  EXPECT_EQ(PopupText(u"labChatShipName"), u"Falcon Mk II") << "the name's language references expand";
  EXPECT_EQ(PopupText(u"labChatReserch"), Vorn::IntToWString(DesignCost()));
  EXPECT_NE(PopupText(u"labChatShipInfo"), u"");
  EXPECT_NE(PopupText(u"labChatShipInfo2"), u"");
  auto* rows = dynamic_cast<Vorn::GUIList*>(Find(Popup(), u"ChatShipCompList"));
  ASSERT_NE(rows, nullptr);
  ASSERT_EQ(rows->GetItemCount(), 2);
  EXPECT_EQ(rows->GetItemText(1), u"Plate");
  EXPECT_EQ(PopupText(u"ChatShipCompList labnumber0"), u"2");
  EXPECT_EQ(Popup()->GetScreenX(), mouse_->GetX()) << "its bottom-left corner at the pointer";
  EXPECT_EQ(Popup()->GetScreenY() + int32_t(Popup()->GetHeight()), mouse_->GetY());
  ASSERT_NE(game().Designs().Find(57), nullptr);
  EXPECT_FALSE(AddButton()->IsDisabled()) << "free slots and not the player's own design";

  Post(u"CloseChatShipInfo Click");
  EXPECT_FALSE(PopupShown());
  ClickRow(-1);
  EXPECT_TRUE(PopupShown()) << "the cached design opens at once";
  EXPECT_FALSE(Sent(cmd::kRequestChatDesign, 300)) << "and is not asked for again";

  // Copying it: 159 with the shown design, and the popup closes.
  Post(u"BtAddDesign Click");
  auto copied = Sent(cmd::kAddChatDesign);
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied->payload, Int(57));
  EXPECT_FALSE(PopupShown());
  Post(u"BtAddDesign Click");
  EXPECT_FALSE(Sent(cmd::kAddChatDesign, 300)) << "nothing is copied while the popup is closed";
}

// The popup lists what fits 50 units of component weight and sums every component, but
// neither the cut nor the sums reach the cached record.
TEST_F(ChatLinkTest, ThePopupLeavesTheCachedDesignAsTheServerSentIt) {
  ComponentRecord heavy = tr::Component(2, u"Heavy");
  heavy.weight = 60;
  app->Tables().components.Insert(heavy);
  const ShipDesign sent = LinkedDesign(58, u"Anvil");
  SayInGalaxy(LinkLine(58, u"Anvil"));
  FromServer(cmd::kChatDesign, Bytes(sent));
  Post(u"CloseChatShipInfo Click");
  ClickRow(-1);
  ASSERT_TRUE(PopupShown()) << "shown from the cache";
  auto* rows = dynamic_cast<Vorn::GUIList*>(Find(Popup(), u"ChatShipCompList"));
  EXPECT_EQ(rows->GetItemCount(), 1) << "the heavy component is past the popup's weight";
  const ShipDesign* cached = game().Designs().Find(58);
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(std::memcmp(cached, &sent, sizeof sent), 0);
}

// Whether the design can be copied: not the player's own design, and only into a free slot.
TEST_F(ChatLinkTest, TheCopyButtonNeedsAFreeSlotAndAnotherPlayersDesign) {
  const struct {
    const char* what;
    std::initializer_list<uint32_t> slots;
    uint32_t fill;
    bool cached;  // shown by a Ctrl-click on the cached design, else by the server's data
    bool enabled;
  } cases[] = {
      {"a free slot", {1, 2}, 0, true, true},
      {"the player's own design", {1, 60}, 0, true, false},
      {"every slot taken", {}, 9, true, false},
      {"every slot taken, from the server", {}, 9, false, false},
      {"the own design, from the server", {60}, 0, false, false},
  };
  SayInGalaxy(LinkLine(60, u"Kite"));
  for (const auto& c : cases) {
    SetSlots(c.slots, c.fill);
    if (c.cached) {
      game().Designs().Store(60, LinkedDesign(60, u"Kite"));
      ClickRow(-1);
    } else {
      FromServer(cmd::kChatDesign, Bytes(LinkedDesign(60, u"Kite")));
    }
    ASSERT_TRUE(PopupShown()) << c.what;
    EXPECT_EQ(!AddButton()->IsDisabled(), c.enabled) << c.what;
    Post(u"BtAddDesign Click");
    EXPECT_EQ(bool(Sent(cmd::kAddChatDesign, c.enabled ? 2000 : 300)), c.enabled) << c.what;
    Post(u"CloseChatShipInfo Click");
    game().Designs().Erase(60);
  }
}

// A Ctrl-click on a line without a link appends its text to the input; without a selected
// row it appends nothing. Without Ctrl, or with the pointer off the list, nothing happens.
TEST_F(ChatLinkTest, ACtrlClickOnAPlainLineCopiesItIntoTheInput) {
  SayInGalaxy(u"hello");
  chat().GetInputBox()->SetText(u"re: ");
  Vorn::GUIList* list = chat().List(1);
  Vorn::SceneNode* lastRow = list->GetItem(list->GetItemCount() - 1);
  const int32_t belowRows = lastRow->GetScreenY() + int32_t(lastRow->GetHeight()) + 20;
  ASSERT_LT(belowRows, list->GetScreenY() + int32_t(list->GetHeight())) << "room below the rows";
  Click(list->GetScreenX() + 30, belowRows, true);
  EXPECT_EQ(chat().GetInputBox()->GetText(), u"re: ") << "no row selected: nothing appended";

  ClickRow(-1, false);
  EXPECT_EQ(list->GetSelected(), -1) << "without Ctrl the rows do not take the mouse";
  EXPECT_EQ(chat().GetInputBox()->GetText(), u"re: ");
  Post(u"Ctrl Key Down");
  ClickRow(-1, false);
  Post(u"Ctrl Key Up");
  EXPECT_EQ(chat().GetInputBox()->GetText(), u"re: ") << "Ctrl let go where its release went unseen";
  ClickRow(-1);
  EXPECT_EQ(chat().GetInputBox()->GetText(), u"re: [Bob] hello");
  Click(list->GetScreenX() + int32_t(list->GetWidth()) + 40, list->GetScreenY() + 10, true);
  EXPECT_EQ(chat().GetInputBox()->GetText(), u"re: [Bob] hello") << "the pointer is off the list";
}

// A link line wrapped over several rows: every row from the link on carries its design,
// so each opens it.
TEST_F(ChatLinkTest, EveryRowOfAWrappedLinkLineOpensTheDesign) {
  game().Designs().Store(61, LinkedDesign(61, u"Heron"));
  Vorn::GUIList* list = chat().List(1);
  const int32_t before = list->GetItemCount();
  SayInGalaxy(LinkLine(61, u"Heron") + std::u16string(150, u'y'));
  const int32_t after = list->GetItemCount();
  ASSERT_GE(after - before, 3) << "the line takes several rows";
  for (int32_t row = before; row < after; ++row) {
    Post(u"CloseChatShipInfo Click");
    ClickRow(row);
    EXPECT_TRUE(PopupShown()) << "row " << row;
  }
}

// Damaged design data opens nothing and caches nothing; bytes past the record are left.
TEST_F(ChatLinkTest, DamagedDesignDataOpensNothing) {
  const std::string good = Bytes(LinkedDesign(62, u"Wren"));
  const struct {
    const char* what;
    std::string body;
    int32_t cachedId;
  } damaged[] = {
      {"empty", "", 0},
      {"one byte short", good.substr(0, good.size() - 1), 62},
      {"design id 0", Bytes(LinkedDesign(0, u"Wren")), 0},
      {"a negative design id", Bytes(LinkedDesign(-62, u"Wren")), -62},
  };
  for (const auto& d : damaged) {
    FromServer(cmd::kChatDesign, d.body);
    EXPECT_FALSE(PopupShown()) << d.what;
    EXPECT_EQ(game().Designs().Find(d.cachedId), nullptr) << d.what;
  }
  FromServer(cmd::kChatDesign, good + "tail");
  EXPECT_TRUE(PopupShown()) << "a longer body reads its first record";
  EXPECT_EQ(chat().PopupDesignId(), 62);
}

}  // namespace
