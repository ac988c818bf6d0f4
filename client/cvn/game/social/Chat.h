// The chat of the game session: four message lists stacked in one window above a row of
// channel buttons, the input line, a drag bar that resizes the lists and the announcement
// window across the top of the screen. It shows the server's chat messages and the notices
// other screens post, wraps lines by glyph widths, colours names and design links, keeps
// the lists bounded, and sends channel lines, private messages and slash commands with
// limits against flooding and repeating. A Ctrl-click on a line with a design link opens
// the ship-info popup with that design, from which it can be copied into the player's
// design slots; on a line without one it copies the line into the input.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/core/Pulse.h"
#include "client/cvn/net/OOLogic.h"
#include "include/common/CommanderRecords.h"
#include "platform/core/Clock.h"

namespace Vorn {
class GUIEditBox;
class GUILabel;
class GUIList;
class GUIOptional;
class GUIPlane;
class GUIScrollBar;
class SceneNode;
}  // namespace Vorn

// The channels; the same numbers travel in the chat's messages.
enum ChatChannel : int32_t {
  kChannelNation = 0,
  kChannelSolar = 1,
  kChannelGalaxy = 2,
  kChannelRoom1 = 3,
  kChannelRoom2 = 4,
  kChannelArmy = 8,
};

// Message types: the channels, and three kinds of their own.
enum ChatMessageType : int32_t {
  kChatPrivate = 5,  // a private message, shown in every list
  kChatSystem = 6,   // a system line, shown in every list
  kChatNotice = 7,   // a notice for the current channel's list
};

// What other screens hand to Chat::AddMessage.
struct ChatMessage {
  std::u16string text;
  int32_t type = 0;
  int32_t nameStart = 0;  // the name range [nameStart, nameEnd); nameEnd 0: none
  int32_t nameEnd = 0;
};

// What cleaning does to received lines besides masking banned words: a title text replaced
// by another, and web host names that become a blank. A line of the player's that matches
// the blocked pattern is shown but not sent. All come from the settings file and are empty
// unless set there.
struct ChatCleaning {
  std::u16string title;
  std::u16string titleReplacement;
  std::array<std::u16string, 2> hosts;
  std::u16string blockedPattern;
};
ChatCleaning ReadChatCleaning();

// The list (0 to 3) that shows a channel's lines; -1 for a number that is no channel.
int32_t ChatListOfChannel(int32_t channel);

// One shown list item.
struct ChatLine {
  std::u16string text;
  int32_t red = 0, green = 0, blue = 0;
  int32_t nameEnd = 0;                 // the name range starts at 0; 0: none
  int32_t linkStart = 0, linkEnd = 0;  // linkEnd 0: no design link
  int32_t designId = 0;
};

class Chat : public Vorn::CmdDispatch, public Vorn::EventBase, public Vorn::Pulse {
 public:
  static constexpr int32_t kSystemLine = kChatSystem;
  static constexpr int32_t kListCount = 4;
  // A list holds at most this many lines; the next one drops the oldest kTrimmedLines.
  static constexpr size_t kMaxLines = 200;
  static constexpr size_t kTrimmedLines = 100;
  static constexpr size_t kHistoryLimit = 200;
  static constexpr int32_t kRecentTextLimit = 100;

  Chat();
  ~Chat() override;

  // Loads "Chat.xml" under the interface root, restores the saved size and registers the
  // window's events. Called once by the game session.
  void Load();
  // The two help lines, as system lines.
  void ShowHelp();
  int32_t GetWindowPriority() const;
  Vorn::GUIEditBox* GetInputBox() const { return inputBox_; }
  Vorn::GUIOptional* GetChannelGroup() const { return channelButtons_; }
  // Sizes and places the lists and the drag bar within the screen's bounds and stores a
  // changed size in the settings file.
  void SetSize(int32_t width, int32_t height);
  void ShowList(int32_t index);
  // Colours a channel button red: unread lines wait there.
  void FlagChannel(int32_t option);

  void AddMessage(ChatMessage message);
  // Appends a line to a list (0 to 3), wrapped at the list's width; a link range with
  // linkEnd 0 is looked for in the text.
  void AddLine(const std::u16string& text, int32_t list, int32_t red, int32_t green, int32_t blue,
               int32_t nameStart, int32_t nameEnd, int32_t linkStart, int32_t linkEnd, int32_t designId);
  void CleanText(std::u16string& text) const;
  // Finds the first "[DESIGNLINK|id|name]" markup, replaces every occurrence of it by the
  // name and gives the name's range and the id (all 0 when there is no usable markup).
  static void ParseDesignLink(std::u16string& text, int32_t& linkStart, int32_t& linkEnd, int32_t& designId);
  void TrimList(int32_t list);
  void ShowAnnouncement(const std::u16string& text, int32_t textRed, int32_t textGreen, int32_t textBlue,
                        int32_t windowRed, int32_t windowGreen, int32_t windowBlue, bool keepLong);
  // How long an announcement of that text stays.
  static float AnnouncementSeconds(const std::u16string& text, bool keepLong);
  // Sends a line into the current channel with its echo, without the input line's checks.
  void SendText(const std::u16string& text);

  // The design behind a link (158): cached under its id and shown in the popup.
  void OnDesignLinkData(std::string_view body);
  // Fills the ship-info popup from a design: components, name, statistics, the cost of a
  // design, and whether a free design slot lets it be copied.
  void FillShipInfo(const ShipDesign& design);

  int OnCommand(uint16_t code, ACE_Message_Block* block) override;
  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override;
  void OnTick(float elapsedSeconds) override;

  bool IsLoaded() const { return loaded_; }
  // No channel button has been clicked yet: the session may still choose the channel.
  bool IsAutoChannel() const { return autoChannel_; }
  int32_t Channel() const { return channel_; }
  const std::vector<ChatLine>& Lines(int32_t list) const { return lines_[list]; }
  const std::u16string& RoomName(int32_t room) const { return roomNames_[room]; }
  const std::u16string& LastPrivatePartner() const { return lastPrivatePartner_; }
  const std::u16string& RecentNationText() const { return recentNationText_; }
  const std::u16string& RecentGalaxyText() const { return recentGalaxyText_; }
  const std::deque<std::u16string>& History() const { return history_; }
  Vorn::GUIList* List(int32_t index) const { return lists_[index]; }
  // The design last shown in the ship-info popup.
  int32_t PopupDesignId() const { return popupDesignId_; }

 private:
  bool FindNodes();
  void OnResetDevice();
  void OnMouseMove();
  void SetListsMouse(bool on);
  void ClickChannel(const std::u16string& name);
  bool OpenRoomDialog();
  void EnterRoom(int32_t room, const std::u16string& text);
  void ReselectChannelOption();
  void ColourOption(int32_t option, int32_t red, int32_t green, int32_t blue);
  void FlagForChannel(int32_t channel);
  void AppendRecent(std::u16string& recent, const std::u16string& text) const;
  int32_t DragHeight() const;

  // Server messages.
  void OnChannelLine(std::string_view body, bool unfiltered);
  int OnRoomLine(std::string_view body);
  void OnPrivateLine(std::string_view body, bool unfiltered);
  bool Blacklisted(const std::u16string& name) const;

  // Lines.
  void AddLineFrom(std::u16string text, int32_t list, int32_t red, int32_t green, int32_t blue,
                   int32_t nameStart, int32_t nameEnd, int32_t linkStart, int32_t linkEnd, int32_t designId,
                   bool fits, bool plain);
  size_t BreakPosition(const std::u16string& text, int32_t list) const;
  // Keeps one row of the line being added (with where its name starts) for AddLine.
  void QueueRow(std::u16string text, int32_t red, int32_t green, int32_t blue, int32_t nameStart,
                int32_t nameEnd, int32_t linkStart, int32_t linkEnd, int32_t designId);

  // Design links.
  void OnCtrlClick();
  void ShowShipInfo(const ShipDesign& design);
  void HideShipInfo();

  // Input.
  void SendInputLine();
  bool PassesFloodLimit();
  void RunSlashCommand(const std::u16string& line);
  void BrowseHistory(int32_t step);
  std::u16string Prefix(bool nationOnArmyChannel) const;
  std::u16string OwnName() const;
  bool SystemShown() const;
  void SendChannelLine(const std::u16string& text);
  void Send(uint16_t code, const std::string& body) const;
  void OpenAnnounceDialog();
  static bool KeyHeld(uint32_t vk);

  // Declaration order of the window's data.
  std::u16string pendingKillTarget_;
  Vorn::SceneNode* chatWindow_ = nullptr;
  Vorn::SceneNode* chatButton_ = nullptr;
  Vorn::SceneNode* parentFrame_ = nullptr;
  Vorn::GUIPlane* frameMiddle_ = nullptr;
  Vorn::SceneNode* frameRight_ = nullptr;
  Vorn::GUIEditBox* inputBox_ = nullptr;
  std::array<Vorn::GUIList*, kListCount> lists_{};
  std::array<Vorn::GUIScrollBar*, kListCount> scrollBars_{};
  Vorn::SceneNode* dragBar_ = nullptr;
  Vorn::GUIPlane* announceWindow_ = nullptr;
  Vorn::GUILabel* announceLabel_ = nullptr;
  Vorn::GUIOptional* channelButtons_ = nullptr;
  std::array<Vorn::GUILabel*, 2> roomLabels_{};
  std::array<std::u16string, 2> roomNames_;
  Vorn::GUIPlane* shipInfo_ = nullptr;
  Vorn::GUILabel* shipName_ = nullptr;
  Vorn::GUILabel* shipInfoNames_ = nullptr;
  Vorn::GUILabel* shipInfoValues_ = nullptr;
  Vorn::GUIList* shipCompList_ = nullptr;
  Vorn::GUILabel* researchCost_ = nullptr;
  Vorn::GUIPlane* addDesignButton_ = nullptr;
  std::u16string lastSentText_;
  int32_t repeatCount_ = 0;
  plat::TimeOfDay floodStart_;
  int32_t floodCount_ = 0;
  bool dragging_ = false;
  int32_t dragMouseX_ = 0, dragMouseY_ = 0;
  int32_t dragBarX_ = 0, dragBarY_ = 0;
  std::deque<std::u16string> history_;
  int32_t historyCursor_ = 0;
  int32_t popupDesignId_ = 0;
  std::array<std::vector<ChatLine>, kListCount> lines_;
  std::vector<std::pair<ChatLine, int32_t>> pendingRows_;  // the rows of the line being added
  std::u16string lastPrivatePartner_;
  int32_t channel_ = kChannelNation;
  std::u16string recentNationText_, recentGalaxyText_;
  int32_t recentTextLimit_ = kRecentTextLimit;
  bool autoChannel_ = true;
  bool loaded_ = false;
  ChatCleaning cleaning_;
};
