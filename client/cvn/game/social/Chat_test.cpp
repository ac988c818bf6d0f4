// The chat in a logged-in session against the game server fixture: its window on the
// screen and its saved size, the channels and rooms, every chat message of the server, the
// black list, wrapping and the bound on the lists, announcements, the input line with its
// limits and slash commands, and bodies that are short, long or lie about their lengths.
#include "client/cvn/game/social/Chat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "client/cvn/engine/core/Pulse.h"
#include "client/cvn/engine/gui/GUIEditBox.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUIList.h"
#include "client/cvn/engine/gui/GUIOptional.h"
#include "client/cvn/engine/gui/GUIScrollBar.h"
#include "client/cvn/engine/gui/LayoutLoader.h"
#include "client/cvn/engine/input/Mouse.h"
#include "client/cvn/engine/render/DisplayState.h"
#include "client/cvn/engine/scene/Sprite.h"
#include "client/cvn/engine/scene/TextureManager.h"
#include "client/cvn/engine/scene/xFont.h"
#include "client/cvn/engine/util/Settings.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/session/testing/SessionTestKit.h"
#include "client/cvn/game/social/testing/ChatSessionKit.h"
#include "include/common/CommandCodes.h"
#include "platform/font/TextRaster.h"
#include "platform/keys/Keys.h"
#include "platform/window/WindowSystem.h"
#include "tools/testrecords/RecordBuilders.h"

namespace {

using namespace sessiontest;

std::string Field(std::u16string_view text, size_t bytes) {
  std::string f = Wide(std::u16string(text)).substr(0, bytes);
  f.resize(bytes, '\0');
  return f;
}

std::string ChannelLine(std::u16string_view nation, std::u16string_view army, std::u16string_view sender,
                        int32_t channel, std::u16string_view text) {
  return Field(nation, 20) + Field(army, 6) + Field(sender, 20) + Int(channel) + Wide(std::u16string(text));
}

std::string RoomLine(std::u16string_view sender, uint32_t roomBytes, std::u16string_view room,
                     std::u16string_view text) {
  return Field(u"Alpha", 20) + Field(sender, 20) + Bytes(roomBytes) + Wide(std::u16string(room)) +
         Wide(std::u16string(text));
}

using chattest::BoxFontSessionTest;

class ChatTest : public BoxFontSessionTest {
 protected:
  void SetUp() override {
    BoxFontSessionTest::SetUp();
    StartSession("session");
  }
  Chat& chat() { return game().ChatWindow(); }
  int DeliverChat(uint16_t code, const std::string& payload) {
    ACE_Message_Block block(payload.size() + 1);
    block.copy(payload.data(), payload.size());
    return chat().OnCommand(code, &block);
  }
  void Post(const std::u16string& name, const std::u16string& argument = u"") {
    Vorn::GetEventManager().Post(name, argument, true);
  }
  // Types a line into the input and presses Enter.
  void Say(const std::u16string& text) {
    chat().GetInputBox()->SetText(text);
    Post(u"VK Returnzechat");
  }
  std::u16string Input() { return chat().GetInputBox()->GetText(); }
  std::vector<std::u16string> Texts(int32_t list) {
    std::vector<std::u16string> out;
    for (const ChatLine& l : chat().Lines(list)) out.push_back(l.text);
    return out;
  }
  std::u16string Last(int32_t list) {
    return chat().Lines(list).empty() ? u"" : chat().Lines(list).back().text;
  }
  // The next message of that command the client sent, or none within a short while.
  std::optional<cvn::testserver::Message> Sent(uint16_t code, int ms = 2000) {
    return server->Expect(code, std::chrono::milliseconds(ms));
  }
  void AdvanceSeconds(double s) { clock->advanceUs(uint64_t(s * 1e6)); }
  int32_t Shown() {
    for (int32_t i = 0; i < Chat::kListCount; ++i)
      if (chat().List(i)->IsVisible()) return i;
    return -1;
  }
  // The colour of an option of the channel buttons, as drawn over black.
  uint32_t OptionColour(int32_t option) {
    Vorn::GUIOptional* o = chat().GetChannelGroup()->GetMember(option);
    device->clear(0, nullptr, plat::gfx::kClearTarget | plat::gfx::kClearZBuffer, 0xFF000000, 1, 0);
    device->beginScene();
    o->GetImage(0)->Draw();
    device->endScene();
    return device.pixel(uint32_t(o->GetScreenX() + 4), uint32_t(o->GetScreenY() + 4));
  }
};

constexpr uint32_t kRed = 0xFF0000, kWhite = 0xFFFFFF;

TEST_F(ChatTest, TheWindowSitsAtTheBottomAndTheDragBarOnTheListsCorner) {
  Vorn::SceneNode* ui = app->InterfaceRoot();
  // The input row 26 pixels above the bottom, the buttons on it, the lists 27 pixels higher.
  const int32_t wh = int32_t(Find(ui, u"ChatWindow")->GetHeight());
  const int32_t bh = int32_t(Find(ui, u"ChatButton")->GetHeight());
  EXPECT_EQ(bh, 20);
  EXPECT_EQ(Find(ui, u"ChatWindow")->GetY(), 768 - 26 - wh);
  EXPECT_EQ(Find(ui, u"ChatButton")->GetY(), 768 - 26 - wh - bh);
  const int32_t top = 768 - 27 - wh - 200 - bh;
  for (int32_t i = 0; i < Chat::kListCount; ++i) {
    EXPECT_EQ(chat().List(i)->GetX(), 6);
    EXPECT_EQ(chat().List(i)->GetY(), top);
    EXPECT_EQ(chat().List(i)->GetScrollBar()->GetParent(), ui) << "the bar leaves the list";
    EXPECT_EQ(chat().List(i)->GetScrollBar()->GetY(), top);
  }
  EXPECT_EQ(Find(ui, u"Dragbar")->GetX(), 6 + 400 - 10);
  EXPECT_EQ(Find(ui, u"Dragbar")->GetY(), top);
  EXPECT_EQ(Find(ui, u"zechat")->GetWidth(), 1024u - 259);
  EXPECT_EQ(chat().GetWindowPriority(), Find(ui, u"ChatWindow")->GetPriority());

  // Dragging the bar up and left: the lists follow within their bounds.
  static Vorn::CMouse* mouse = [] {
    Vorn::SetMouse(new Vorn::CMouse);
    return Vorn::GetMouse();
  }();
  auto move = [](int32_t x, int32_t y) {
    mouse->OnWindowMessage(0, plat::kMsgMouseMove, 0, static_cast<intptr_t>((y << 16) | (x & 0xFFFF)));
    Vorn::GetEventManager().DispatchQueued();
  };
  move(400, top + 5);
  Post(u"Dragbar LB Down");
  move(350, top - 95);
  EXPECT_EQ(chat().List(0)->GetWidth(), 350u);
  EXPECT_EQ(chat().List(0)->GetHeight(), 300u);
  EXPECT_EQ(chat().List(0)->GetY(), top - 100);
  EXPECT_EQ(Find(ui, u"Dragbar")->GetX(), 6 + 350 - 10);
  EXPECT_EQ(Vorn::ReadSettingInt(Vorn::Setting::kChatWidth), 350);
  Post(u"LB Up");
  move(100, 100);
  EXPECT_EQ(chat().List(0)->GetWidth(), 350u) << "released";
}

// Saved sizes out of range are clamped against the screen and the clamped size is written
// back; the current size again only moves the drag bar.
TEST_F(ChatTest, SizesOutOfRangeAreClampedAndWrittenBack) {
  const struct {
    int32_t screenWidth, width, height;
    uint32_t wantWidth, wantHeight;
  } cases[] = {
      {1024, 100, 10, 300, 40},
      {1024, 2000, 200, 799, 200},  // 1024 - 225
      {500, 400, 200, 300, 200},    // 500 - 225 is below 300: 300 wins
      {1024, 400, 2000, 400, 0},    // the top stays at 30: the height is what is left
  };
  const int32_t wh = int32_t(Find(app->InterfaceRoot(), u"ChatWindow")->GetHeight());
  const int32_t bh = int32_t(Find(app->InterfaceRoot(), u"ChatButton")->GetHeight());
  DisplayState& display = GetDisplayState();
  const int32_t width = display.width;
  for (const auto& c : cases) {
    display.width = c.screenWidth;
    chat().SetSize(c.width, c.height);
    const uint32_t wantHeight = c.wantHeight ? c.wantHeight : uint32_t(768 - 27 - wh - 30 - bh);
    EXPECT_EQ(chat().List(0)->GetWidth(), c.wantWidth) << c.width;
    EXPECT_EQ(chat().List(3)->GetHeight(), wantHeight) << c.height;
    EXPECT_EQ(chat().List(0)->GetY(), c.wantHeight ? 768 - 27 - wh - int32_t(wantHeight) - bh : 30);
    EXPECT_EQ(Vorn::ReadSettingInt(Vorn::Setting::kChatWidth), int32_t(c.wantWidth));
    EXPECT_EQ(Vorn::ReadSettingInt(Vorn::Setting::kChatHeight), int32_t(wantHeight));
  }
  display.width = width;
  Vorn::WriteSetting(u"Windows", u"ChatWidth", u"untouched");
  chat().SetSize(int32_t(chat().List(0)->GetWidth()), int32_t(chat().List(0)->GetHeight()));
  EXPECT_EQ(Vorn::ReadSetting(Vorn::Setting::kChatWidth), u"untouched");
  chat().SetSize(400, 200);
}

class ChatSizeTest : public BoxFontSessionTest {};

TEST_F(ChatSizeTest, ASavedSizeOutOfRangeIsClampedWhenTheChatLoads) {
  Vorn::WriteSetting(u"Windows", u"ChatWidth", u"100");
  Vorn::WriteSetting(u"Windows", u"ChatHeight", u"10");
  StartSession("session");
  Chat& chat = game().ChatWindow();
  EXPECT_EQ(chat.List(0)->GetWidth(), 300u);
  EXPECT_EQ(chat.List(0)->GetHeight(), 40u);
  EXPECT_EQ(Vorn::ReadSetting(Vorn::Setting::kChatWidth), u"300");
  EXPECT_EQ(Vorn::ReadSetting(Vorn::Setting::kChatHeight), u"40");
  Vorn::WriteSetting(u"Windows", u"ChatWidth", u"400");
  Vorn::WriteSetting(u"Windows", u"ChatHeight", u"200");
}

// The channel buttons pick the channel and its list; a line for another channel flags its
// button red until that button is clicked.
TEST_F(ChatTest, ChannelButtonsPickTheListAndUnreadChannelsAreFlagged) {
  EXPECT_FALSE(chat().IsAutoChannel()) << "the session picked the galaxy channel";
  const struct {
    const char16_t* event;
    int32_t channel, list;
  } cases[] = {
      {u"Chat_Group LB Down", kChannelNation, 0},
      {u"Chat_Solar LB Down", kChannelSolar, 0},
      {u"Chat_Galxy LB Down", kChannelGalaxy, 1},
      {u"Chat_Self2 LB Down", kChannelArmy, 3},
  };
  for (const auto& c : cases) {
    Post(c.event);
    EXPECT_EQ(chat().Channel(), c.channel) << std::string(c.event, c.event + 10);
    EXPECT_EQ(Shown(), c.list);
    EXPECT_TRUE(chat().List(c.list)->GetScrollBar()->IsVisible() || chat().List(c.list)->GetItemCount() == 0);
  }

  Post(u"Chat_Group LB Down");
  EXPECT_EQ(OptionColour(1), kWhite);
  DeliverChat(cmd::kChatChannelLine, ChannelLine(u"", u"", u"Bob", kChannelGalaxy, u"hi"));
  EXPECT_EQ(OptionColour(1), kRed) << "a galaxy line while the nation channel is current";
  DeliverChat(cmd::kChatChannelLine, ChannelLine(u"", u"", u"Bob", kChannelSolar, u"hi"));
  EXPECT_EQ(OptionColour(4), kWhite) << "the star system shares the nation's list";
  DeliverChat(cmd::kChatChannelLine, ChannelLine(u"", u"", u"Bob", kChannelArmy, u"hi"));
  EXPECT_EQ(OptionColour(3), kRed);
  Post(u"Chat_Galxy LB Down");
  EXPECT_EQ(OptionColour(1), kWhite);
  EXPECT_EQ(OptionColour(3), kRed);
}

// The first room button asks for a room's name and keeps the channel until one is entered;
// entering it tells the server and switches to the room.
TEST_F(ChatTest, TheRoomButtonAsksForANameAndEntersTheRoom) {
  Post(u"Chat_Group LB Down");
  EXPECT_EQ(chat().OnEvent(u"Chat_Self1 LB Down", u""), 1) << "no later listener gets the click";
  EXPECT_EQ(chat().Channel(), kChannelNation);
  EXPECT_EQ(chat().GetChannelGroup()->GetSelectedIndex(), 0);
  auto* input = dynamic_cast<Vorn::GUIEditBox*>(
      Find(app->InterfaceRoot(), u"txtInput" + Vorn::IntToWString(Vorn::GetLayoutLoadCounter())));
  ASSERT_NE(input, nullptr) << "the room dialog";
  EXPECT_EQ(input->GetMaxChars(), 10u);

  app->Words().SetList(0,
                       "\xEF\xBB\xBF"
                       "badword\r\n");
  Post(u"InputChatRoom1", u"my badword");
  EXPECT_FALSE(Sent(cmd::kChatEnterRoom, 300)) << "a banned word";
  EXPECT_EQ(chat().RoomName(0), u"");
  Post(u"InputChatRoom1", u"");
  EXPECT_FALSE(Sent(cmd::kChatEnterRoom, 300));

  Post(u"InputChatRoom1", u"Den");
  auto entered = Sent(cmd::kChatEnterRoom);
  ASSERT_TRUE(entered);
  EXPECT_EQ(entered->payload, Wide(u"Den"));
  EXPECT_EQ(chat().RoomName(0), u"Den");
  EXPECT_EQ(chat().Channel(), kChannelRoom1);
  EXPECT_EQ(Shown(), 2);
  EXPECT_EQ(chat().GetChannelGroup()->GetSelectedIndex(), 2);
  EXPECT_EQ(dynamic_cast<Vorn::GUILabel*>(chat().GetChannelGroup()->GetMember(2)->FindChild(u"labchanel0"))
                ->GetText(),
            u"Den");

  // Lines of the room; another room's lines are dropped; the room's line is sent with its name.
  Post(u"Chat_Galxy LB Down");
  Post(u"Chat_Self1 LB Down");
  EXPECT_EQ(chat().Channel(), kChannelRoom1) << "the room is entered: the button only switches";
  DeliverChat(cmd::kChatRoomLine, RoomLine(u"Bob", 6, u"Den", u"hello"));
  EXPECT_EQ(Last(2), u"[Alpha] [Bob] hello");
  DeliverChat(cmd::kChatRoomLine, RoomLine(u"Bob", 6, u"Pit", u"elsewhere"));
  EXPECT_EQ(Last(2), u"[Alpha] [Bob] hello");
  AdvanceSeconds(10);
  Say(u"evening");
  auto said = Sent(cmd::kChatRoomSay);
  ASSERT_TRUE(said);
  EXPECT_EQ(said->payload, Int(6) + Wide(u"Den") + Wide(u"evening"));
}

// Every line of the server in its list, with its tags in order, its colour and its name range.
TEST_F(ChatTest, ServerLinesShowWithTheirTagsColoursAndLists) {
  Post(u"Chat_Group LB Down");
  const struct {
    uint16_t code;
    std::string payload;
    int32_t list;
    std::u16string text;
    int32_t red, green, blue, nameEnd;
  } cases[] = {
      {cmd::kChatChannelLine, ChannelLine(u"Alpha", u"Kai", u"Bob", kChannelGalaxy, u"hi"), 1,
       u"[Alpha] [Kai] [Bob] hi", 255, 255, 255, 20},
      {cmd::kChatChannelLine, ChannelLine(u"Alpha", u"Kai", u"Bob", kChannelArmy, u"hi"), 3,
       u"[Alpha] [Bob] hi", 255, 255, 255, 14},
      {cmd::kChatChannelLine, ChannelLine(u"Alpha", u"Kai", u"Bob", kChannelNation, u"hi"), 0,
       u"[Kai] [Bob] hi", 255, 255, 255, 12},
      {cmd::kChatChannelLine, ChannelLine(u"Alpha", u"", u"Bob", kChannelSolar, u"hi"), 0,
       u"[System] [Bob] hi", 0, 255, 0, 15},
      {cmd::kChatChannelLine, ChannelLine(u"", u"", u"", kChannelGalaxy, u"anon"), 1, u"anon", 255, 255, 255,
       0},
      {cmd::kChatPrivateLine, Wide(u"[Ann] psst"), 2, u"[Private] [Ann] psst", 255, 0, 255, 0},
      {cmd::kChatSystemLine, Wide(u"LNG(CHAT_DNTREPEAT)"), 3, u"No repeats.", 255, 255, 0, 0},
      {cmd::kChatNoticeLine, Wide(u"careful"), 0, u"careful", 255, 128, 0, 0},
      {cmd::kChatUnfilteredChannelLine, ChannelLine(u"Alpha", u"Kai", u"Bob", kChannelSolar, u"hey"), 0,
       u"[System] [Kai] [Bob] hey", 255, 147, 201, 21},
      {cmd::kChatUnfilteredPrivateLine, Wide(u"[Cat] hey"), 1, u"[Private] [Cat] hey", 255, 147, 201, 0},
  };
  for (const auto& c : cases) {
    const std::string what(c.text.begin(), c.text.end());
    EXPECT_EQ(DeliverChat(c.code, c.payload), 0) << what;
    ASSERT_FALSE(chat().Lines(c.list).empty()) << what;
    const ChatLine& line = chat().Lines(c.list).back();
    EXPECT_EQ(line.text, c.text) << what;
    EXPECT_EQ((std::array{line.red, line.green, line.blue}), (std::array{c.red, c.green, c.blue})) << what;
    EXPECT_EQ(line.nameEnd, c.nameEnd) << what;
  }
  EXPECT_EQ(chat().LastPrivatePartner(), u"Cat");
  EXPECT_EQ(chat().RecentGalaxyText(), u"hianon");
  EXPECT_EQ(chat().RecentNationText(), u"hi");

  // The name range is drawn in its own colour on the row's label, the rest in the line's.
  Vorn::GUIList* list = chat().List(1);
  Vorn::GUILabel* label = nullptr;
  for (int32_t i = 0; i < list->GetItemCount() && !label; ++i)
    if (list->GetItemText(i) == u"[Alpha] [Kai] [Bob] hi")
      label = dynamic_cast<Vorn::GUILabel*>(
          list->GetItem(i)->FindChild(u"ChatList2 lab" + Vorn::IntToWString(i)));
  ASSERT_NE(label, nullptr);
  auto glyphColour = [&](size_t i) {
    device->clear(0, nullptr, plat::gfx::kClearTarget | plat::gfx::kClearZBuffer, 0xFF000000, 1, 0);
    device->beginScene();
    label->Draw();
    device->endScene();
    const auto& g = label->Glyphs()[i];
    return device.pixel(uint32_t(label->GetScreenX() + g.x + 4), uint32_t(label->GetScreenY() + g.y + 6));
  };
  list->SetVisible(true);
  EXPECT_EQ(glyphColour(1), 0xBADFFEu) << "the name range";
  EXPECT_EQ(glyphColour(18), 0xBADFFEu);
  EXPECT_EQ(glyphColour(20), kWhite) << "the text";
}

// A black-listed sender's channel, room and private lines are dropped before anything is
// flagged or stored; the unfiltered private line still shows and names its sender.
TEST_F(ChatTest, BlackListedSendersAreDroppedBeforeFlagging) {
  Post(u"InputChatRoom1", u"Den");
  ASSERT_TRUE(Sent(cmd::kChatEnterRoom));
  Post(u"Chat_Group LB Down");
  DeliverChat(cmd::kChatPrivateLine, Wide(u"[Ann] hi"));
  game().Blacklist().insert(u"Eve");
  const size_t before[] = {chat().Lines(0).size(), chat().Lines(1).size(), chat().Lines(2).size(),
                           chat().Lines(3).size()};
  DeliverChat(cmd::kChatChannelLine, ChannelLine(u"", u"", u"Eve", kChannelGalaxy, u"spam"));
  DeliverChat(cmd::kChatRoomLine, RoomLine(u"Eve", 6, u"Den", u"spam"));
  DeliverChat(cmd::kChatRoomLine, RoomLine(u"Eve", 4000, u"Den", u"spam"));
  DeliverChat(cmd::kChatPrivateLine, Wide(u"[Eve] spam"));
  for (int32_t i = 0; i < Chat::kListCount; ++i) EXPECT_EQ(chat().Lines(i).size(), before[i]) << i;
  EXPECT_EQ(OptionColour(1), kWhite);
  EXPECT_EQ(OptionColour(2), kWhite);
  EXPECT_EQ(chat().RecentGalaxyText(), u"");
  EXPECT_EQ(chat().LastPrivatePartner(), u"Ann");
  AdvanceSeconds(10);
  Post(u"Chat_Galxy LB Down");
  Say(u"/r back");
  auto reply = Sent(cmd::kChatWhisper);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->payload, Field(u"Ann", 20) + Wide(u"back"));

  DeliverChat(cmd::kChatUnfilteredPrivateLine, Wide(u"[Eve] unfiltered"));
  EXPECT_EQ(Last(0), u"[Private] [Eve] unfiltered");
  EXPECT_EQ(chat().LastPrivatePartner(), u"Eve");
}

// Chat words are masked in every line the chat cleans; the unfiltered commands skip it.
TEST_F(ChatTest, UnfilteredCommandsSkipTheMask) {
  app->Words().SetList(1,
                       "\xEF\xBB\xBF"
                       "darn\r\n");
  DeliverChat(cmd::kChatChannelLine, ChannelLine(u"", u"", u"Bob", kChannelGalaxy, u"darn\tit"));
  EXPECT_EQ(Last(1), u"[Bob] ** it") << "tabs become blanks too";
  DeliverChat(cmd::kChatUnfilteredChannelLine, ChannelLine(u"", u"", u"Bob", kChannelGalaxy, u"darn it"));
  EXPECT_EQ(Last(1), u"[Bob] darn it");
  DeliverChat(cmd::kChatUnfilteredPrivateLine, Wide(u"darn"));
  EXPECT_EQ(Last(1), u"[Private] darn");
  DeliverChat(cmd::kChatPrivateLine, Wide(u"darn"));
  EXPECT_EQ(Last(1), u"[Private] **");
}

// Lines break before the first glyph that would reach past the list's width; a long line
// becomes several items and its link colour continues across the breaks.
TEST_F(ChatTest, LongLinesBreakByGlyphWidthsAndKeepTheirRanges) {
  const Vorn::GlyphCell cell = Vorn::xFont::GetInstance().GetGlyph(u'x');
  const int32_t glyph = cell.right - cell.left - 2;
  ASSERT_GT(glyph, 0);
  const int32_t available = int32_t(chat().List(1)->GetWidth()) - 12 - 22;
  const int32_t fit = (available - 2) / glyph;  // glyphs that fit in one row
  chat().AddLine(std::u16string(size_t(fit), u'x'), 1, 1, 2, 3, 0, 0, 0, 0, 0);
  EXPECT_EQ(Texts(1).back().size(), size_t(fit)) << "fits exactly";
  const size_t items = chat().Lines(1).size();
  chat().AddLine(std::u16string(size_t(fit), u'x') + u"y", 1, 1, 2, 3, 0, 0, 0, 0, 0);
  ASSERT_EQ(chat().Lines(1).size(), items + 2) << "one glyph more breaks before the last";
  EXPECT_EQ(Texts(1).back(), u"y");

  // A name, then a link that runs over two breaks.
  const std::u16string name = u"[Bob] ";
  const std::u16string display(size_t(fit) * 2, u'L');
  const std::u16string line =
      name + std::u16string(size_t(fit) - 10, u'a') + u"[DESIGNLINK|57|" + display + u"]!";
  chat().AddLine(line, 0, 255, 255, 255, 0, int32_t(name.size()), 0, 0, 0);
  const auto& lines = chat().Lines(0);
  ASSERT_GE(lines.size(), 3u);
  const ChatLine& a = lines[lines.size() - 3];
  const ChatLine& b = lines[lines.size() - 2];
  const ChatLine& c = lines[lines.size() - 1];
  EXPECT_EQ(a.nameEnd, int32_t(name.size()));
  EXPECT_EQ(a.linkStart, fit - 4);
  EXPECT_EQ(a.linkEnd, fit);
  EXPECT_EQ(b.text, std::u16string(size_t(fit), u'L'));
  EXPECT_EQ((std::array{b.nameEnd, b.linkStart, b.linkEnd}), (std::array{0, 0, fit}));
  EXPECT_EQ(c.text, std::u16string(size_t(fit) - 4, u'L') + u"!");
  EXPECT_EQ((std::array{c.linkStart, c.linkEnd}), (std::array{0, fit - 4}));
  for (const ChatLine* l : {&a, &b, &c}) EXPECT_EQ(l->designId, 57);
  Vorn::GUIList* list = chat().List(0);
  EXPECT_EQ(list->GetItemData(list->GetItemCount() - 1), u"57");
}

// The 201st line of a list leaves the newest 101, and the newest line is in view.
TEST_F(ChatTest, ListsKeepTheirLineLimit) {
  while (chat().Lines(2).size() < Chat::kMaxLines) chat().AddMessage({u"old", kChatSystem, 0, 0});
  EXPECT_EQ(chat().List(2)->GetItemCount(), 200);
  chat().AddMessage({u"newest", kChatSystem, 0, 0});
  EXPECT_EQ(chat().Lines(2).size(), 101u);
  EXPECT_EQ(chat().List(2)->GetItemCount(), 101);
  EXPECT_EQ(Texts(2).back(), u"newest");
  for (int32_t i = 0; i < Chat::kListCount; ++i) EXPECT_LE(chat().Lines(i).size(), Chat::kMaxLines) << i;
  // Shown: the newest line is in view.
  Post(u"Chat_Self1 LB Down");
  Post(u"InputChatRoom1", u"Den");
  Vorn::GetEventManager().DispatchQueued();
  Vorn::GUIScrollBar* bar = chat().List(2)->GetScrollBar();
  EXPECT_GT(bar->GetMaxValue(), 0);
  EXPECT_EQ(bar->GetValue(), bar->GetMaxValue());
  EXPECT_TRUE(chat().List(2)->GetItem(100)->IsVisible());

  // One line of many rows ends as adding its rows one by one would: the records and the
  // list keep the newest rows, as many as trimming at every 201st leaves.
  const Vorn::GlyphCell cell = Vorn::xFont::GetInstance().GetGlyph(u'x');
  const int32_t glyph = cell.right - cell.left - 2;
  ASSERT_GT(glyph, 0);
  const size_t fit = size_t((int32_t(chat().List(2)->GetWidth()) - 12 - 22 - 2) / glyph);
  const size_t rows = 250;
  size_t expected = chat().Lines(2).size();
  for (size_t k = 0; k < rows; ++k)
    if (++expected > Chat::kMaxLines) expected = Chat::kMaxLines - Chat::kTrimmedLines + 1;
  std::u16string text;
  for (size_t k = 0; k < rows; ++k) text += std::u16string(fit, char16_t(u'a' + k % 26));
  chat().AddLine(text, 2, 1, 2, 3, 0, 0, 0, 0, 0);
  EXPECT_EQ(chat().Lines(2).size(), expected);
  EXPECT_EQ(chat().List(2)->GetItemCount(), int32_t(expected));
  EXPECT_EQ(Texts(2).back(), std::u16string(fit, char16_t(u'a' + (rows - 1) % 26)));
  EXPECT_EQ(bar->GetValue(), bar->GetMaxValue());
}

// Three lines at 0, 1 and 2 seconds: the third is refused and stays in the input; at 3.5
// seconds it passes and the next line opens a new window. A repeated line is refused and
// emptied, and still counts for the flood limit.
TEST_F(ChatTest, FloodAndRepeatLimitsRunOnTheClock) {
  Post(u"Chat_Galxy LB Down");
  AdvanceSeconds(10);
  auto said = [this](const std::u16string& text) {
    auto m = Sent(cmd::kChatChannelSay, 300);
    return m && m->payload == Int(kChannelGalaxy) + Wide(text);
  };
  Say(u"one");
  EXPECT_TRUE(said(u"one"));
  AdvanceSeconds(1);
  Say(u"two");
  EXPECT_TRUE(said(u"two"));
  AdvanceSeconds(1);
  Say(u"three");
  EXPECT_FALSE(said(u"three"));
  EXPECT_EQ(Last(1), u"Too fast.");
  EXPECT_EQ(Input(), u"three");
  AdvanceSeconds(1.5);
  Say(u"three");
  EXPECT_TRUE(said(u"three")) << "3.5 s after the window opened";
  EXPECT_EQ(Input(), u"");
  AdvanceSeconds(0.1);
  Say(u"four");
  EXPECT_TRUE(said(u"four")) << "a new window";
  AdvanceSeconds(0.1);
  Say(u"four");
  EXPECT_FALSE(said(u"four"));
  EXPECT_EQ(Last(1), u"No repeats.");
  EXPECT_EQ(Input(), u"") << "a repeat is emptied";
  AdvanceSeconds(0.1);
  Say(u"five");
  EXPECT_FALSE(said(u"five")) << "the refused repeat counted as the window's third line";
  EXPECT_EQ(Last(1), u"Too fast.");
  AdvanceSeconds(5);
  Say(u"four");
  EXPECT_FALSE(said(u"four")) << "refused lines leave the last line sent as it was";
  AdvanceSeconds(5);
  Say(u"five");
  EXPECT_TRUE(said(u"five"));
  Say(u"four");
  EXPECT_TRUE(said(u"four")) << "a different line came in between";
}

// The channel's condition comes before everything else, even before an empty line.
TEST_F(ChatTest, ChannelConditionsComeFirst) {
  AdvanceSeconds(10);
  const struct {
    const char16_t* button;
    const char16_t* refusal;
  } cases[] = {
      {u"Chat_Group LB Down", u"You have no nation."},
      {u"Chat_Solar LB Down", u"No star system is shown."},
      {u"Chat_Self2 LB Down", u"You have no army."},
  };
  for (const auto& c : cases) {
    Post(c.button);
    Say(u"   ");
    EXPECT_EQ(Last(0), c.refusal);
    EXPECT_EQ(Input(), u"   ");
  }
  app->Player().nationId = 3;
  Post(u"Chat_Group LB Down");
  const size_t lines = chat().Lines(0).size();
  Say(u" \t ");
  EXPECT_EQ(Input(), u"") << "with a nation a blank line is just emptied";
  EXPECT_EQ(chat().Lines(0).size(), lines);
  EXPECT_FALSE(Sent(cmd::kChatChannelSay, 200));
}

// A channel line is echoed with the player's tags and sent; a link to a design outside the
// player's slots and a line the blocked pattern matches are not sent.
TEST_F(ChatTest, ChannelLinesAreEchoedWithTheirTagsAndSent) {
  app->Player().nationId = 3;
  app->Player().armyId = 5;
  Deliver(cmd::kArmy, Bytes(testrecords::Army(5, u"Fifth", u"V")));
  dynamic_cast<Vorn::GUILabel*>(Find(app->InterfaceRoot(), u"labNationName"))->SetText(u"South");
  AdvanceSeconds(10);
  const struct {
    const char16_t* button;
    int32_t channel, list;
    std::u16string echo;
  } cases[] = {
      {u"Chat_Galxy LB Down", kChannelGalaxy, 1, u"[South] [V] [Tester] hello"},
      {u"Chat_Self2 LB Down", kChannelArmy, 3, u"[South] [Tester] hello"},
      {u"Chat_Group LB Down", kChannelNation, 0, u"[V] [Tester] hello"},
  };
  for (const auto& c : cases) {
    Post(c.button);
    AdvanceSeconds(5);
    Say(u"hello");
    EXPECT_EQ(Last(c.list), c.echo);
    EXPECT_EQ(chat().Lines(c.list).back().nameEnd, int32_t(c.echo.size() - 5));
    auto sent = Sent(cmd::kChatChannelSay);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->payload, Int(c.channel) + Wide(u"hello"));
    Say(u"other");  // the next case's line is no repeat
    Sent(cmd::kChatChannelSay);
  }
  EXPECT_EQ(chat().RecentGalaxyText(), u"helloother");
  EXPECT_EQ(chat().RecentNationText(), u"helloother");

  // Design links: one of the player's own designs goes; another design's link does not.
  app->Player().designSlots[4] = 57;
  AdvanceSeconds(5);
  Say(u"[DESIGNLINK|57|Falcon] <-- CTRL + Click!");
  EXPECT_TRUE(Sent(cmd::kChatChannelSay));
  AdvanceSeconds(5);
  Say(u"[DESIGNLINK|58|Hawk] <-- CTRL + Click!");
  EXPECT_FALSE(Sent(cmd::kChatChannelSay, 300));
  EXPECT_EQ(Input(), u"[DESIGNLINK|58|Hawk] <-- CTRL + Click!");

  // The design screen's lines go without the input's checks, the same line twice.
  for (int i = 0; i < 2; ++i) {
    chat().SendText(u"[DESIGNLINK|58|Hawk] <-- CTRL + Click!");
    auto sent = Sent(cmd::kChatChannelSay);
    ASSERT_TRUE(sent);
    EXPECT_EQ(Last(0), u"[V] [Tester] Hawk <-- CTRL + Click!");
    EXPECT_EQ(chat().Lines(0).back().designId, 58);
  }
  EXPECT_EQ(Input(), u"[DESIGNLINK|58|Hawk] <-- CTRL + Click!") << "SendText leaves the input alone";
}

// The slash commands: what each sends, and the lines whose parts are missing, which send
// nothing and still empty the input.
TEST_F(ChatTest, SlashCommandsSendTheirMessages) {
  const struct {
    std::u16string line;
    uint16_t code;  // 0: nothing is sent
    std::string payload;
  } cases[] = {
      {u"/w Bob hello there", cmd::kChatWhisper, Field(u"Bob", 20) + Wide(u"hello there")},
      {u"/w Bob", 0, ""},
      {u"/w ABCDEFGHIJ hi", 0, ""},  // a target of ten characters
      {u"/w ABCDEFGHI hi", cmd::kChatWhisper, Field(u"ABCDEFGHI", 20) + Wide(u"hi")},
      {u"/w Tester hi", 0, ""},  // the player's own name
      {u"/r hi", 0, ""},         // no private message yet
      {u"/online", cmd::kChatOnline, Int(0)},
      {u"/a  all hands", cmd::kChatA, Wide(u" all hands")},
      {u"/setres 5", cmd::kChatSetRes, Int(5) + Int(-1) + Int(-1)},
      {u"/setres 5 x7 9 extra", cmd::kChatSetRes, Int(5) + Int(0) + Int(9)},
      {u"/setrp 12", cmd::kChatSetRp, Int(12)},
      {u"/fb", cmd::kChatFb, Int(0)},
      {u"/fw", cmd::kChatFw, Int(0)},
      {u"/rq", cmd::kChatRq, Int(0)},
      {u"/test65278", cmd::kTest65278, Int(0)},
      {u"/addcmdr Ann 3", cmd::kChatAddCommander, Int(3) + Wide(u"Ann")},
      {u"/addcmdr Ann", 0, ""},
      {u"/music theme.ogg", cmd::kChatMusic, Wide(u"theme.ogg")},
      {u"/whois Ann", cmd::kChatWhois, Wide(u"Ann")},
      {u"/kick Ann Bob", cmd::kChatKick, Wide(u"Ann Bob")},
      {u"/kill Ann", 0, ""},
      {u"/sure Tom", 0, ""},
      {u"/sure Ann", cmd::kChatKill, Wide(u"Ann")},
      {u"/kill Ann", 0, ""},
      {u"/sure  Ann", 0, ""},  // two blanks: an empty second part
      {u"/HELP", cmd::kChatInput, Wide(u"/HELP")},
      {u"/nonsense 1 2", cmd::kChatInput, Wide(u"/nonsense 1 2")},
  };
  for (const auto& c : cases) {
    const std::string what(c.line.begin(), c.line.end());
    AdvanceSeconds(4);
    Say(c.line);
    EXPECT_EQ(Input(), u"") << what;
    if (c.code) {
      auto m = Sent(c.code);
      ASSERT_TRUE(m) << what;
      EXPECT_EQ(m->payload, c.payload) << what;
    }
  }
  // Nothing else went out: the lines that send nothing sent nothing.
  EXPECT_FALSE(Sent(cmd::kChatWhisper, 200));
  EXPECT_FALSE(Sent(cmd::kChatKill, 200));
  EXPECT_FALSE(Sent(cmd::kChatAddCommander, 200));
  EXPECT_FALSE(Sent(cmd::kChatInput, 200));
  EXPECT_FALSE(Sent(cmd::kChatChannelSay, 200)) << "no command reaches the channel";

  // "/help" shows the two help lines; "/rpwt" writes the research points label.
  AdvanceSeconds(4);
  Say(u"/help");
  EXPECT_EQ(Texts(3).back(), u"Help two");
  AdvanceSeconds(4);
  Say(u"/rpwt");
  EXPECT_EQ(Text(u"labReserch"), u"RP:999,999,999");
  EXPECT_EQ(chat().History().back(), u"/rpwt");
}

// Up and Down browse the lines typed, newest first; Ctrl+Alt+Enter sends the line without
// its blanks as an announcement request.
TEST_F(ChatTest, HistoryAndTheAnnouncementKey) {
  Post(u"Chat_Galxy LB Down");
  AdvanceSeconds(10);
  Say(u"first");
  AdvanceSeconds(4);
  Say(u"second");
  for (int i = 0; i < 3; ++i) Post(u"Up Key Downzechat");
  EXPECT_EQ(Input(), u"first") << "the oldest, and there it stays";
  Post(u"Down Key Downzechat");
  EXPECT_EQ(Input(), u"second");
  Post(u"Down Key Downzechat");
  EXPECT_EQ(Input(), u"");

  plat::windows().setAsyncKey(plat::kVkControl, true);
  plat::windows().setAsyncKey(plat::kVkMenu, true);
  Say(u"a b\tc");
  plat::windows().setAsyncKey(plat::kVkControl, false);
  plat::windows().setAsyncKey(plat::kVkMenu, false);
  auto announce = Sent(cmd::kChatAnnounce);
  ASSERT_TRUE(announce);
  EXPECT_EQ(announce->payload, Wide(u"abc"));
  EXPECT_EQ(Input(), u"");
  Post(u"InputAnnounce", u"  spaced out ");
  announce = Sent(cmd::kChatAnnounce);
  ASSERT_TRUE(announce);
  EXPECT_EQ(announce->payload, Wide(u"  spaced out ")) << "the dialog's text goes unchanged";
}

// Announcements show for a time that grows with their length; the tick hides them.
TEST_F(ChatTest, AnnouncementsShowForTheirTime) {
  const struct {
    std::u16string text;
    bool keepLong;
    float seconds;
  } cases[] = {
      {std::u16string(30, u'a'), true, 5.0f},
      {std::u16string(300, u'\x6587'), true, 100.0f},
      {std::u16string(300, u'\x6587'), false, 25.0f},
      {std::u16string(90, u'\x6587'), false, 30.0f / 2.8f},
      {std::u16string(45, u'\x6587'), false, 15.0f / 2.0f},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(Chat::AnnouncementSeconds(c.text, c.keepLong), c.seconds);

  Vorn::SceneNode* window = Find(app->InterfaceRoot(), u"AnnounceWindow");
  EXPECT_EQ(DeliverChat(cmd::kChatLongAnnouncement, Wide(u"Server restarts soon")), 0);
  EXPECT_TRUE(window->IsVisible());
  EXPECT_EQ(Text(u"labAnnounce"), u"Server restarts soon");
  EXPECT_FLOAT_EQ(chat().Interval(), 5.0f);
  AdvanceSeconds(4.9);
  Vorn::GetPulseManager().TickAll();
  EXPECT_TRUE(window->IsVisible());
  AdvanceSeconds(0.2);
  Vorn::GetPulseManager().TickAll();
  EXPECT_FALSE(window->IsVisible());
  app->Words().SetList(1,
                       "\xEF\xBB\xBF"
                       "darn\r\n");
  DeliverChat(cmd::kChatShortAnnouncement, Wide(u"darn it"));
  EXPECT_EQ(Text(u"labAnnounce"), u"** it") << "the short announcement is cleaned";
}

// Bodies that are short, long or whose lengths lie are ignored as the protocol says; lines
// of broken UTF-16 or of 64 KiB are shown without harm.
TEST_F(ChatTest, BadBodiesAreIgnoredAndHugeLinesAreBounded) {
  auto counts = [this] {
    std::array<size_t, Chat::kListCount> n{};
    for (int32_t i = 0; i < Chat::kListCount; ++i) n[size_t(i)] = chat().Lines(i).size();
    return n;
  };
  const auto before = counts();
  // Shorter than the fixed fields: ignored.
  const std::string shortBodies[] = {"", "\x01", std::string(43, '\x01'), std::string(49, 'A')};
  for (uint16_t code : {cmd::kChatChannelLine, cmd::kChatRoomLine, cmd::kChatUnfilteredChannelLine})
    for (const std::string& body : shortBodies) DeliverChat(code, body);
  EXPECT_EQ(DeliverChat(cmd::kChatRoomLine, RoomLine(u"Bob", 4000, u"Den", u"x")), -1)
      << "the room runs past";
  EXPECT_EQ(DeliverChat(cmd::kChatRoomLine, RoomLine(u"Bob", 0xFFFFFFFFu, u"Den", u"x")), -1);
  EXPECT_EQ(counts(), before);
  // All-text bodies of any length: an odd last byte is left out.
  for (uint16_t code : {cmd::kChatLongAnnouncement, cmd::kChatSystemLine, cmd::kChatNoticeLine,
                        cmd::kChatShortAnnouncement, cmd::kChatPrivateLine, cmd::kChatUnfilteredPrivateLine})
    for (const std::string& body : shortBodies) EXPECT_EQ(DeliverChat(code, body), 0);
  EXPECT_EQ(Last(3),
            u"[Private] \x4141\x4141\x4141\x4141\x4141\x4141\x4141\x4141\x4141\x4141\x4141\x4141"
            u"\x4141\x4141\x4141\x4141\x4141\x4141\x4141\x4141\x4141\x4141\x4141\x4141");

  // Broken UTF-16 and a line of 64 KiB.
  std::u16string broken = u"\xD800x\xDC00y\xFFFF";
  DeliverChat(cmd::kChatChannelLine, ChannelLine(u"\xD800", u"\xDC00", u"Bob", kChannelGalaxy, broken));
  EXPECT_EQ(Last(1), u"[\xD800] [\xDC00] [Bob] " + broken);
  const std::string huge = ChannelLine(u"", u"", u"Bob", kChannelGalaxy, std::u16string(32768, u'w'));
  DeliverChat(cmd::kChatChannelLine, huge);
  EXPECT_EQ(chat().Lines(1).size(), size_t(chat().List(1)->GetItemCount()));
  EXPECT_LE(chat().Lines(1).size(), Chat::kMaxLines);
  EXPECT_EQ(Last(1).back(), u'w');
  DeliverChat(cmd::kChatSystemLine, std::string(65535, '\xFF'));
  EXPECT_LE(chat().Lines(0).size(), Chat::kMaxLines);

  // A typed line of invalid UTF-8 and a long one go out as far as a message carries.
  AdvanceSeconds(10);
  Post(u"Chat_Galxy LB Down");
  Say(Vorn::Utf8ToWide("\xC3\x28 \xFF\xFE bad"));
  EXPECT_TRUE(Sent(cmd::kChatChannelSay));
  AdvanceSeconds(10);
  chat().SendText(std::u16string(40000, u'z'));
  auto sent = Sent(cmd::kChatChannelSay);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->payload.size(), 65534u);
}

// A line from the server reaches the chat through the connection.
TEST_F(ChatTest, ServerMessagesReachTheChat) {
  server->Send(cmd::kChatChannelLine,
               ChannelLine(u"Alpha", u"Kai", u"Bob", kChannelGalaxy, u"over the wire"));
  ASSERT_TRUE(PumpUntil([this] { return Last(1) == u"[Alpha] [Kai] [Bob] over the wire"; }));
}

}  // namespace
