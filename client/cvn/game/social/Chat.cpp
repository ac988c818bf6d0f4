// The chat window: its layout, the channels and private rooms, sizing and dragging, and
// the mouse passing through the lists.
#include "client/cvn/game/social/Chat.h"

#include <algorithm>

#include "client/cvn/engine/gui/GUIEditBox.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUIList.h"
#include "client/cvn/engine/gui/GUIOptional.h"
#include "client/cvn/engine/gui/GUIScrollBar.h"
#include "client/cvn/engine/gui/GUI_CommonDialog.h"
#include "client/cvn/engine/gui/LayoutLoader.h"
#include "client/cvn/engine/input/Mouse.h"
#include "client/cvn/engine/render/DisplayState.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/Settings.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/game/shell/ShellWindows.h"
#include "client/cvn/game/social/wire/ChatWire.h"
#include "include/common/CommandCodes.h"
#include "platform/keys/Keys.h"

namespace {

constexpr int32_t kAnnouncePriority = 99999999;
// Margins of the window's placement: the main screen's frame and the chat's own rows.
constexpr int32_t kLeft = 6;
// The window and its button row are placed from 26, the lists from 27, which leaves one pixel
// between a list's bottom and the buttons. On a screen 768 high with a window of 16 and buttons of
// 20, the buttons start at 706 and the lists end at 705.
constexpr int32_t kBottomMargin = 27;
// Limits the lists' width: on a screen 1024 wide they get at most 799.
constexpr int32_t kRightReserve = 225;
constexpr int32_t kMinWidth = 300;
constexpr int32_t kMinHeight = 40;
constexpr int32_t kMinTop = 30;

// The option of "Chat_Group" that stands for a channel (-1: none).
int32_t OptionOfChannel(int32_t channel) {
  // The options are numbered by their place in the button group, not by channel: solar is 4,
  // although its button works with the nation's. Room 2 and the army channel share option 3.
  switch (channel) {
    case kChannelNation:
      return 0;
    case kChannelSolar:
      return 4;
    case kChannelGalaxy:
      return 1;
    case kChannelRoom1:
      return 2;
    case kChannelRoom2:
    case kChannelArmy:
      return 3;
    default:
      return -1;
  }
}

// A missing node counts as 0, so the placement sums need no null checks of their own. The cap
// keeps a huge unsigned height from turning negative in the conversion.
int32_t Height(Vorn::SceneNode* node) {
  return node ? int32_t(std::min<uint32_t>(node->GetHeight(), INT32_MAX)) : 0;
}

int32_t Width(Vorn::SceneNode* node) {
  return node ? int32_t(std::min<uint32_t>(node->GetWidth(), INT32_MAX)) : 0;
}

}  // namespace

// Only the server's message codes are registered here. The window events wait for Load, when the
// nodes their handlers use have been found.
Chat::Chat() {
  RegisterCommand(cmd::kChatLongAnnouncement);
  RegisterCommand(cmd::kChatSystemLine);
  RegisterCommand(cmd::kChatNoticeLine);
  RegisterCommand(cmd::kChatShortAnnouncement);
  RegisterCommand(cmd::kChatChannelLine);
  RegisterCommand(cmd::kChatRoomLine);
  RegisterCommand(cmd::kChatPrivateLine);
  RegisterCommand(cmd::kChatUnfilteredChannelLine);
  RegisterCommand(cmd::kChatUnfilteredPrivateLine);
  RegisterCommand(cmd::kChatDesign);
}

Chat::~Chat() {
  // The session may have emptied the interface root already; only what is left goes.
  ClientApp* app = GetApp();
  Vorn::SceneNode* ui = app ? app->InterfaceRoot() : nullptr;
  if (!ui) return;
  std::vector<std::u16string> names = {u"ChatWindow", u"ChatButton", u"AnnounceWindow"};
  // The scroll bars are named separately because Load moved them out of their lists, so removing a
  // list would leave its bar behind. Names with no node are skipped by the lookup below.
  for (int i = 1; i <= 5; ++i) {
    names.push_back(u"ChatList" + Vorn::IntToWString(i));
    names.push_back(u"ChatList" + Vorn::IntToWString(i) + u" scroll");
  }
  for (const std::u16string& name : names)
    if (ui->FindChild(name)) ui->RemoveChildByName(name);
}

ChatCleaning ReadChatCleaning() {
  ChatCleaning c;
  c.title = Vorn::ReadSetting(Vorn::Setting::kChatTitleText);
  c.titleReplacement = Vorn::ReadSetting(Vorn::Setting::kChatTitleReplacement);
  c.hosts = {Vorn::ReadSetting(Vorn::Setting::kChatRemovedHost1),
             Vorn::ReadSetting(Vorn::Setting::kChatRemovedHost2)};
  c.blockedPattern = Vorn::ReadSetting(Vorn::Setting::kChatBlockedPattern);
  return c;
}

// ---- Loading --------------------------------------------------------------------------

void Chat::Load() {
  ClientApp* app = GetApp();
  Vorn::SceneNode* ui = app ? app->InterfaceRoot() : nullptr;
  if (!ui || loaded_) return;
  Vorn::LoadLayoutFile(ui, app->Engine().SkinFolder() + u"Chat.xml");
  // A layout that lacks a needed node leaves loaded_ false and no event registered, so SetSize,
  // ShowList and OnEvent keep returning at once instead of using null nodes.
  if (!FindNodes()) return;
  cleaning_ = ReadChatCleaning();
  const int32_t width = Vorn::ReadSettingInt(Vorn::Setting::kChatWidth);
  const int32_t height = Vorn::ReadSettingInt(Vorn::Setting::kChatHeight);
  for (int32_t i = 0; i < kListCount; ++i) {
    Vorn::GUIList* list = lists_[i];
    Vorn::GUIScrollBar* bar = scrollBars_[i];
    list->SetScrollBar(bar->GetName());
    // The bar leaves the list for the interface root, so it is drawn beside the list
    // whether the list takes the mouse or not.
    list->MoveChild(bar->GetName(), ui);
    // The lists start out letting the mouse through; SetListsMouse makes them take it while Ctrl
    // is down.
    list->EnableMouse(false);
    bar->SetPositionInt(0, 0, Vorn::kAnchorTopLeft);
  }
  // This must come before SetSize and the closing OnEvent call, which both do nothing while it is
  // false. That closing ResetDevice gives the window, the buttons and the announcement their first
  // position.
  loaded_ = true;
  SetSize(width, height);
  Vorn::EventManager& events = Vorn::GetEventManager();
  for (const char16_t* name :
       {u"ResetDevice",        u"Dragbar LB Down",    u"Mouse Move",          u"LB Up",
        u"Ctrl Key Down",      u"Ctrl Key Up",        u"UnActivate",          u"Chat_Group LB Down",
        u"Chat_Solar LB Down", u"Chat_Galxy LB Down", u"Chat_Self1 LB Down",  u"Chat_Self2 LB Down",
        u"InputChatRoom1",     u"InputChatRoom2",     u"VK Returnzechat",     u"Enter Key Down",
        u"Esc Key Downzechat", u"Up Key Downzechat",  u"Down Key Downzechat", u"Chat_Ad Click",
        u"InputAnnounce"})
    events.Register(name, this);
  // The ship-info popup's buttons.
  events.Register(u"CloseChatShipInfo Click", this);
  events.Register(u"BtAddDesign Click", this);
  announceWindow_->SetPriority(kAnnouncePriority);
  OnEvent(u"ResetDevice", u"");
}

// Later lookups search inside nodes found by earlier ones, so the order matters: the frame needs
// the chat window, and the input box needs the frame. Load goes on only if the whole set is
// complete.
bool Chat::FindNodes() {
  Vorn::SceneNode* ui = GetApp()->InterfaceRoot();
  LayoutNodes nodes(u"Chat.xml");
  chatWindow_ = nodes.Need<Vorn::SceneNode>(ui, u"ChatWindow");
  chatButton_ = nodes.Need<Vorn::SceneNode>(ui, u"ChatButton");
  dragBar_ = nodes.Need<Vorn::SceneNode>(ui, u"Dragbar");
  announceWindow_ = nodes.Need<Vorn::GUIPlane>(ui, u"AnnounceWindow");
  shipInfo_ = nodes.Need<Vorn::GUIPlane>(ui, u"picChatShipInfo");
  channelButtons_ = nodes.Need<Vorn::GUIOptional>(chatButton_, u"Chat_Group");
  parentFrame_ = nodes.Need<Vorn::SceneNode>(chatWindow_, u"zeParentChat");
  frameMiddle_ = nodes.Need<Vorn::GUIPlane>(parentFrame_, u"~zeParentChatMiddle");
  frameRight_ = nodes.Need<Vorn::SceneNode>(parentFrame_, u"~zeParentChatRight");
  inputBox_ = nodes.Need<Vorn::GUIEditBox>(parentFrame_, u"zechat");
  announceLabel_ = nodes.Need<Vorn::GUILabel>(announceWindow_, u"labAnnounce");
  shipName_ = nodes.Need<Vorn::GUILabel>(shipInfo_, u"labChatShipName");
  shipInfoNames_ = nodes.Need<Vorn::GUILabel>(shipInfo_, u"labChatShipInfo");
  shipInfoValues_ = nodes.Need<Vorn::GUILabel>(shipInfo_, u"labChatShipInfo2");
  shipCompList_ = nodes.Need<Vorn::GUIList>(shipInfo_, u"ChatShipCompList");
  researchCost_ = nodes.Need<Vorn::GUILabel>(shipInfo_, u"labChatReserch");
  addDesignButton_ = nodes.Need<Vorn::GUIPlane>(shipInfo_, u"BtAddDesign");
  for (int32_t room = 0; room < 2; ++room) {
    // Rooms 0 and 1 belong to options 2 and 3, the same pairing that OptionOfChannel and EnterRoom
    // use.
    Vorn::GUIOptional* option = channelButtons_ ? channelButtons_->GetMember(2 + room) : nullptr;
    roomLabels_[room] = nodes.Need<Vorn::GUILabel>(option, u"labchanel0");
  }
  for (int32_t i = 0; i < kListCount; ++i) {
    const std::u16string name = u"ChatList" + Vorn::IntToWString(i + 1);
    lists_[i] = nodes.Need<Vorn::GUIList>(ui, name);
    // The bar is looked up inside its list, which works only before Load moves it to the interface
    // root.
    scrollBars_[i] = nodes.Need<Vorn::GUIScrollBar>(lists_[i], name + u" scroll");
  }
  return nodes.Complete();
}

// ---- Placement --------------------------------------------------------------------------

int32_t Chat::GetWindowPriority() const {
  return chatWindow_ ? chatWindow_->GetPriority() : 0;
}

// Stacks everything upwards from the bottom edge: the input window, the button row, then the
// lists. The heights are read from the nodes, so Load must have found them all.
void Chat::OnResetDevice() {
  const DisplayState& display = GetDisplayState();
  const int32_t w = display.width, h = display.height;
  const int32_t windowHeight = Height(chatWindow_);
  chatWindow_->SetPositionInt(kLeft, h - 26 - windowHeight, Vorn::kAnchorTopLeft);
  chatButton_->SetPositionInt(kLeft, h - 26 - windowHeight - Height(chatButton_), Vorn::kAnchorTopLeft);
  // The middle piece is as wide as the right piece's x, so the two meet: both values are 766 on a
  // screen 1024 wide.
  frameMiddle_->SetImageSize(0, w - 258, 16);
  frameRight_->SetPositionInt(w - 258, 0, Vorn::kAnchorTopLeft);
  inputBox_->SetImageSize(0, w - 259, 14);
  parentFrame_->SetWidth(1);
  chatWindow_->SetWidth(1);
  // Without the lower bound of 0, a negative width would become a huge unsigned number.
  inputBox_->SetWidth(uint32_t(std::max(w - 259, 0)));
  // The inner frame goes first, since the chat window contains it.
  parentFrame_->RecomputeBounds();
  chatWindow_->RecomputeBounds();
  // The lists are moved here as well as in SetSize, because SetSize leaves them where they are
  // when their size has not changed.
  for (int32_t i = 0; i < kListCount; ++i) {
    const int32_t y = h - kBottomMargin - Height(chatWindow_) - Height(lists_[i]) - Height(chatButton_);
    lists_[i]->SetPositionInt(kLeft, y, Vorn::kAnchorTopLeft);
    scrollBars_[i]->SetPositionInt(kLeft, lists_[i]->GetY(), Vorn::kAnchorTopLeft);
  }
  announceWindow_->SetImageSize(0, Width(announceLabel_) + 4, Height(announceLabel_) + 4);
  announceWindow_->SetPositionInt(w / 2, 30, Vorn::kAnchorTopCentre);
  // Passing the current size applies the limits of the new screen, which may shrink the lists, and
  // moves the drag bar to their corner even if nothing shrinks.
  SetSize(Width(lists_[0]), Height(lists_[0]));
}

// Limits the size first, then stores and applies it only if it differs. The bottom edge stays
// fixed and a change of height moves the top.
void Chat::SetSize(int32_t width, int32_t height) {
  if (!loaded_) return;
  const DisplayState& display = GetDisplayState();
  const int32_t w = display.width, h = display.height;
  const int32_t windowHeight = Height(chatWindow_), buttonHeight = Height(chatButton_);
  if (width > w - kRightReserve) width = w - kRightReserve;
  // Checked after the upper limit, so the minimum wins on screens narrower than 525.
  if (width < kMinWidth) width = kMinWidth;
  int32_t top = h - kBottomMargin - windowHeight - height - buttonHeight;
  if (height < kMinHeight) {
    height = kMinHeight;
    top = h - kBottomMargin - windowHeight - kMinHeight - buttonHeight;
  }
  // With a screen of 768, a window of 16 and buttons of 20, a wanted height of 800 gives a top of
  // -95; the top becomes 30 and the height 675. This limit comes last and wins over kMinHeight on
  // a very low screen.
  if (top < kMinTop) {
    top = kMinTop;
    height = h - kBottomMargin - windowHeight - kMinTop - buttonHeight;
  }
  // All the lists share one size, so the first stands for them. The test also spares the settings
  // file a write for each mouse move of a drag that changes nothing.
  if (width != Width(lists_[0]) || height != Height(lists_[0])) {
    Vorn::WriteSetting(u"Windows", u"ChatWidth", Vorn::IntToWString(width));
    Vorn::WriteSetting(u"Windows", u"ChatHeight", Vorn::IntToWString(height));
    for (int32_t i = 0; i < kListCount; ++i) {
      Vorn::GUIList* list = lists_[i];
      Vorn::GUIScrollBar* bar = scrollBars_[i];
      list->SetImageSize(0, width, height);
      list->SetPositionInt(kLeft, top, Vorn::kAnchorTopLeft);
      list->SetWidth(uint32_t(std::max(width, 0)));
      list->SetHeight(uint32_t(std::max(height, 0)));
      bar->SetPositionInt(bar->GetX(), list->GetY(), Vorn::kAnchorTopLeft);
      if (Vorn::SceneNode* down = bar->FindChild(list->GetName() + u" scroll downb")) {
        // The down button goes to the foot of the bar before its position is read for the thumb's
        // range. With the button at 180 and a thumb of 20, the thumb may travel to 160, where it
        // touches the button.
        down->SetPositionInt(down->GetX(), height - Height(down), Vorn::kAnchorTopLeft);
        Vorn::SceneNode* thumb = bar->FindChild(bar->GetBarName());
        bar->SetBarOffsets(bar->GetBarMinOffset(), down->GetY() - Height(thumb));
      }
      // Scrolls to the end, where the newest lines are.
      bar->SetValue(bar->GetMaxValue());
      if (!list->IsVisible()) bar->SetVisible(false);
    }
  }
  dragBar_->SetPositionInt(lists_[0]->GetX() + Width(lists_[0]) - Width(dragBar_), lists_[0]->GetY(),
                           Vorn::kAnchorTopLeft);
}

void Chat::ShowList(int32_t index) {
  if (!loaded_) return;
  for (int32_t i = 0; i < kListCount; ++i) {
    lists_[i]->SetVisible(false);
    // The bar is no child of its list any more, so it has to be hidden and shown along with it.
    scrollBars_[i]->SetVisible(false);
  }
  // An index outside the range, such as -1, leaves every list hidden.
  if (index < 0 || index >= kListCount) return;
  lists_[index]->SetVisible(true);
  scrollBars_[index]->SetVisible(true);
}

// The height the lists take when the drag bar's top edge is where it is now.
int32_t Chat::DragHeight() const {
  // The reverse of the top computed in SetSize: with a screen of 768, the bar at 405, a window of
  // 16 and buttons of 20, the height is 300.
  return GetDisplayState().height - dragBar_->GetY() - Height(chatWindow_) - Height(chatButton_) -
         kBottomMargin;
}

void Chat::OnMouseMove() {
  const Vorn::CMouse* mouse = Vorn::GetMouse();
  if (!mouse) return;
  // The position is the bar's place at the press plus the mouse's whole way since then, not a sum
  // of small steps. Limits hit during the drag therefore add no drift, and the bar meets the mouse
  // again when it returns.
  dragBar_->SetPositionInt(mouse->GetX() + dragBarX_ - dragMouseX_, mouse->GetY() + dragBarY_ - dragMouseY_,
                           Vorn::kAnchorScreen);
  // The bar's right edge sets the width and its top the height. SetSize then puts the bar back on
  // the corner of the limited size.
  SetSize(dragBar_->GetX() + Width(dragBar_) - lists_[0]->GetX(), DragHeight());
}

void Chat::SetListsMouse(bool on) {
  for (Vorn::GUIList* list : lists_) {
    list->EnableMouse(on);
    list->SetImageTransparency(0, on ? 0 : 90);
  }
}

// ---- Channels -----------------------------------------------------------------------------

void Chat::ColourOption(int32_t option, int32_t red, int32_t green, int32_t blue) {
  if (Vorn::GUIOptional* member = channelButtons_->GetMember(option)) member->SetColor(red, green, blue);
}

void Chat::FlagChannel(int32_t option) {
  if (loaded_) ColourOption(option, 255, 0, 0);
}

void Chat::FlagForChannel(int32_t channel) {
  // The nation and solar buttons both open list 0, so a solar line that arrives while the nation
  // channel is chosen is already in view and needs no flag.
  const bool sharesList = (channel == kChannelNation || channel == kChannelSolar) &&
                          (channel_ == kChannelNation || channel_ == kChannelSolar);
  const int32_t option = OptionOfChannel(channel);
  if (!sharesList && option >= 0) FlagChannel(option);
}

void Chat::ReselectChannelOption() {
  const int32_t option = OptionOfChannel(channel_);
  if (option >= 0) channelButtons_->SelectIndex(option);
}

void Chat::ClickChannel(const std::u16string& name) {
  struct Button {
    const char16_t* event;
    std::initializer_list<int32_t> options;
    int32_t channel;
    int32_t list;
  };
  // Nation and solar each clear both options 0 and 4, since opening their common list shows the
  // lines of both. The second room button chooses the army channel; kChannelRoom2 is set only by
  // EnterRoom.
  static const Button kButtons[] = {
      {u"Chat_Group LB Down", {0, 4}, kChannelNation, 0}, {u"Chat_Solar LB Down", {0, 4}, kChannelSolar, 0},
      {u"Chat_Galxy LB Down", {1}, kChannelGalaxy, 1},    {u"Chat_Self1 LB Down", {2}, kChannelRoom1, 2},
      {u"Chat_Self2 LB Down", {3}, kChannelArmy, 3},
  };
  for (const Button& b : kButtons) {
    if (name != b.event) continue;
    for (int32_t option : b.options) ColourOption(option, 255, 255, 255);
    channel_ = b.channel;
    ShowList(b.list);
    return;
  }
}

bool Chat::OpenRoomDialog() {
  ClientApp* app = GetApp();
  Vorn::GUI_CommonDialog* dialog = Vorn::GUI_CommonDialog::ShowMessageBox(
      app->InterfaceRoot(), app->Engine().SkinFolder() + u"Common_Input.xml",
      Vorn::GetLanguageTable().GetText(u"CHAT_ENTERROMN"), u"InputChatRoom1", u"", u"");
  // The entered name comes back as the event InputChatRoom1, with the text as its argument, and
  // goes to EnterRoom.
  if (Vorn::GUIEditBox* input = dialog ? dialog->InputBox() : nullptr) input->SetMaxChars(10);
  // The channel has not changed yet, so the button group is set back to the current one until a
  // name is entered.
  ReselectChannelOption();
  return true;
}

void Chat::EnterRoom(int32_t room, const std::u16string& text) {
  if (text.empty()) return;
  ClientApp* app = GetApp();
  if (room == 0 && app->Words().Contains(text, 0)) {
    Vorn::GUI_CommonDialog::ShowMessageBox(app->InterfaceRoot(), app->Engine().SkinFolder() + u"Common.xml",
                                           Vorn::GetLanguageTable().GetText(u"NWCHR_INPUTILG"), u"");
    return;
  }
  // The switch below does not wait for the server's answer.
  Send(cmd::kChatEnterRoom, ChatTextBody(text));
  // Once the first room has a name, a click on its button selects the channel instead of opening
  // the dialog.
  roomNames_[room] = text;
  const int32_t option = 2 + room;
  channelButtons_->SelectIndex(option);
  ColourOption(option, 255, 255, 255);
  channel_ = room == 0 ? kChannelRoom1 : kChannelRoom2;
  ShowList(2 + room);
  if (roomLabels_[room]) roomLabels_[room]->SetText(text);
}

void Chat::AppendRecent(std::u16string& recent, const std::u16string& text) const {
  recent += text;
  // Keeps the newest characters: with a limit of 100, adding 30 to 90 drops the first 20. A
  // negative limit counts as 0.
  const size_t limit = size_t(std::max(recentTextLimit_, 0));
  if (recent.size() > limit) recent.erase(0, recent.size() - limit);
}

// ---- Events ---------------------------------------------------------------------------------

int32_t Chat::OnEvent(const std::u16string& name, const std::u16string& argument) {
  if (!loaded_) return 0;
  if (name == u"ResetDevice") {
    OnResetDevice();
  } else if (name == u"Dragbar LB Down") {
    dragging_ = true;
    if (const Vorn::CMouse* mouse = Vorn::GetMouse())
      dragMouseX_ = mouse->GetX(), dragMouseY_ = mouse->GetY();
    // Screen coordinates, to match the screen anchor OnMouseMove uses when it places the bar.
    dragBarX_ = dragBar_->GetScreenX();
    dragBarY_ = dragBar_->GetScreenY();
  } else if (name == u"Mouse Move") {
    if (dragging_) OnMouseMove();
  } else if (name == u"LB Up") {
    if (KeyHeld(plat::kVkControl)) OnCtrlClick();
    dragging_ = false;
  } else if (name == u"Ctrl Key Down") {
    SetListsMouse(true);
  } else if (name == u"Ctrl Key Up" || name == u"UnActivate") {
    // Losing activation counts as releasing Ctrl, because the key may be let go while another
    // window has the input.
    SetListsMouse(false);
  } else if (name == u"Chat_Self1 LB Down" && roomNames_[0].empty()) {
    // This case has to stand before the general one for channel buttons, which would match the
    // same event. The automatic choice of channel ends here even if the dialog is closed without a
    // name.
    autoChannel_ = false;
    return OpenRoomDialog() ? 1 : 0;
  } else if (name.ends_with(u" LB Down") && name.starts_with(u"Chat_")) {
    autoChannel_ = false;
    ClickChannel(name);
  } else if (name == u"InputChatRoom1") {
    EnterRoom(0, argument);
  } else if (name == u"InputChatRoom2") {
    EnterRoom(1, argument);
  } else if (name == u"VK Returnzechat") {
    SendInputLine();
  } else if (name == u"Enter Key Down") {
    // Enter together with Alt is left alone and does not move the focus to the input line.
    if (KeyHeld(plat::kVkMenu)) return 0;
    inputBox_->Focus();
    inputBox_->MoveCaretToEnd();
  } else if (name == u"Esc Key Downzechat") {
    inputBox_->Blur();
  } else if (name == u"Up Key Downzechat") {
    BrowseHistory(1);
  } else if (name == u"Down Key Downzechat") {
    BrowseHistory(-1);
  } else if (name == u"Chat_Ad Click") {
    OpenAnnounceDialog();
  } else if (name == u"InputAnnounce") {
    if (!argument.empty()) Send(cmd::kChatAnnounce, ChatTextBody(argument));
  } else if (name == u"CloseChatShipInfo Click") {
    HideShipInfo();
  } else if (name == u"BtAddDesign Click") {
    // Only the popup's own button copies a design: a click posted while the popup is
    // closed or the button disabled sends nothing.
    if (!shipInfo_->IsVisible() || addDesignButton_->IsDisabled()) return 0;
    Send(cmd::kAddChatDesign, ChatIntsBody({popupDesignId_}));
    HideShipInfo();
  }
  return 0;
}
