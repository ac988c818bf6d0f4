// The chat's lines: the server's chat messages, the types of lines with their colours and
// lists, cleaning, wrapping by glyph widths, name and design-link ranges, the bound on
// each list and the announcement window.
#include <algorithm>

#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUIList.h"
#include "client/cvn/engine/gui/GUIScrollBar.h"
#include "client/cvn/engine/render/DisplayState.h"
#include "client/cvn/engine/scene/xFont.h"
#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/session/Game.h"
#include "client/cvn/game/session/GameHelpers.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/game/social/Chat.h"
#include "client/cvn/game/social/wire/ChatWire.h"
#include "include/common/CommandCodes.h"

namespace {

// Turns the server's chat messages into coloured, wrapped rows in four lists and shows
// announcements for a limited time. OnCommand picks a handler by code; filtered lines go through
// AddMessage, which cleans them and chooses colour and lists, while unfiltered ones go straight to
// AddLine. There AddLineFrom cuts the text into pendingRows_, and the rows then move into the list
// widget and the records in lines_, which have to stay in step. Announcements bypass the lists:
// ShowAnnouncement sets an interval and OnTick hides the window. Neither AddLine nor
// ShowAnnouncement does anything until loaded_ is set.
struct Colour {
  int32_t red, green, blue;
};
constexpr Colour kWhite{255, 255, 255};
constexpr Colour kSolarGreen{0, 255, 0};
constexpr Colour kPrivateMagenta{255, 0, 255};
constexpr Colour kSystemYellow{255, 255, 0};
constexpr Colour kNoticeOrange{255, 128, 0};
constexpr Colour kUnfilteredPink{255, 147, 201};
constexpr Colour kNameColour{186, 223, 254};
constexpr Colour kLinkColour{128, 128, 255};

// Adds three characters to the text, the trailing blank included, and name ranges count them:
// "Bob" becomes "[Bob] ", six characters.
std::u16string Bracketed(const std::u16string& text) {
  return u"[" + text + u"] ";
}

std::u16string BracketedKey(const char16_t* key) {
  return Bracketed(Vorn::GetLanguageTable().GetText(key));
}

// Ranges are kept as int32_t, so a longer text is clamped to INT32_MAX instead of wrapping to a
// negative length.
int32_t Length(const std::u16string& text) {
  return int32_t(std::min<size_t>(text.size(), INT32_MAX));
}

// The view owns nothing and is valid only while the block lives. A null block reads as an empty
// body, and only this block is read, not others chained to it.
std::string_view Body(ACE_Message_Block* block) {
  return block ? std::string_view(block->rd_ptr(), block->length()) : std::string_view();
}

}  // namespace

// Nation and solar share list 0, and the second room and the army share list 3. Other values give
// -1, which callers must test before using the result as an index.
int32_t ChatListOfChannel(int32_t channel) {
  switch (channel) {
    case kChannelNation:
    case kChannelSolar:
      return 0;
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

// ---- Server messages ------------------------------------------------------------------------

int Chat::OnCommand(uint16_t code, ACE_Message_Block* block) {
  const std::string_view body = Body(block);
  switch (code) {
    case cmd::kChatLongAnnouncement:
      ShowAnnouncement(ExpandLngText(ReadChatText(body), false), 255, 255, 255, 255, 255, 0, true);
      break;
    // Unlike the long form, this text is cleaned, and that happens before language references are
    // expanded, so the mask does not touch the expanded words. The last argument lets
    // AnnouncementSeconds shorten long times.
    case cmd::kChatShortAnnouncement: {
      std::u16string text = ReadChatText(body);
      CleanText(text);
      ShowAnnouncement(ExpandLngText(text, false), 255, 255, 255, 255, 85, 30, false);
      break;
    }
    case cmd::kChatSystemLine:
      AddMessage({ExpandLngText(ReadChatText(body), false), kChatSystem, 0, 0});
      break;
    case cmd::kChatNoticeLine:
      AddMessage({ExpandLngText(ReadChatText(body), false), kChatNotice, 0, 0});
      break;
    case cmd::kChatChannelLine:
      OnChannelLine(body, false);
      break;
    case cmd::kChatRoomLine:
      // The one case whose result is passed on: a malformed room line gives -1. The other codes,
      // unknown ones included, end in 0 even when their body could not be read.
      return OnRoomLine(body);
    case cmd::kChatPrivateLine:
      OnPrivateLine(body, false);
      break;
    case cmd::kChatUnfilteredChannelLine:
      OnChannelLine(body, true);
      break;
    case cmd::kChatUnfilteredPrivateLine:
      OnPrivateLine(body, true);
      break;
    case cmd::kChatDesign:
      OnDesignLinkData(body);
      break;
    default:
      break;
  }
  return 0;
}

bool Chat::Blacklisted(const std::u16string& name) const {
  Game* game = GetGame();
  return game && game->Blacklist().count(name) != 0;
}

void Chat::OnChannelLine(std::string_view body, bool unfiltered) {
  ChatChannelLine line;
  if (!ReadChatChannelLine(body, line)) return;
  // Must stay ahead of the recent texts and the flagging below, so that a black-listed sender
  // leaves no trace. Unfiltered lines skip this test.
  if (!unfiltered && Blacklisted(line.sender)) return;
  if (!unfiltered && line.channel == kChannelNation) AppendRecent(recentNationText_, line.text);
  if (!unfiltered && line.channel == kChannelGalaxy) AppendRecent(recentGalaxyText_, line.text);
  // Each tag is put in front of the previous ones, so the sender is added first and the nation
  // last. A galaxy line reads "[Alpha] [Kai] [Bob] hi"; on the army channel the army tag is left
  // out, and the nation shows only on the galaxy and army channels.
  std::u16string prefix;
  if (!line.sender.empty()) prefix = Bracketed(line.sender);
  if (!line.armyTag.empty() && line.channel != kChannelArmy) prefix = Bracketed(line.armyTag) + prefix;
  if (!line.nation.empty() && (line.channel == kChannelGalaxy || line.channel == kChannelArmy))
    prefix = Bracketed(line.nation) + prefix;
  if (line.channel != channel_) FlagForChannel(line.channel);
  if (!unfiltered) {
    // The name range ends where the prefix ends after expansion, because AddLineFrom expands
    // references before it uses the range. For "[Alpha] [Kai] [Bob] " that is 8 + 6 + 6 = 20.
    AddMessage({prefix + line.text, line.channel, 0, Length(ExpandLngText(prefix, false))});
    return;
  }
  // AddMessage would add this label, but an unfiltered line does not pass through it. It has to be
  // in the prefix before the name range is measured below.
  if (line.channel == kChannelSolar) prefix = BracketedKey(u"CHAT_BT_SOLARS") + prefix;
  const int32_t list = ChatListOfChannel(line.channel);
  if (list < 0) return;
  AddLine(prefix + line.text, list, kUnfilteredPink.red, kUnfilteredPink.green, kUnfilteredPink.blue, 0,
          Length(ExpandLngText(prefix, false)), 0, 0, 0);
}

int Chat::OnRoomLine(std::string_view body) {
  ChatRoomLine line;
  const ChatRoomRead read = ReadChatRoomLine(body, line);
  if (read == ChatRoomRead::kShort) return -1;
  // Tested between the two read failures: a black-listed sender's line gives 0 even when its room
  // length runs past the body, while anyone else's gives -1.
  if (Blacklisted(line.sender)) return 0;
  if (read == ChatRoomRead::kRoomPastEnd) return -1;
  std::u16string prefix;
  if (!line.sender.empty()) prefix = Bracketed(line.sender);
  if (!line.nation.empty()) prefix = Bracketed(line.nation) + prefix;
  int32_t type;
  // An empty name marks a room slot that was not entered. Without that test, a line with an empty
  // room name would match such a slot.
  if (!roomNames_[0].empty() && line.room == roomNames_[0]) {
    if (channel_ != kChannelRoom1) FlagChannel(2);
    type = kChannelRoom1;
  } else if (!roomNames_[1].empty() && line.room == roomNames_[1]) {
    if (channel_ != kChannelRoom2) FlagChannel(3);
    type = kChannelRoom2;
  } else {
    // A line for a room the player is not in is dropped, but it is well formed, so the result is 0
    // and not -1.
    return 0;
  }
  AddMessage({prefix + line.text, type, 0, Length(ExpandLngText(prefix, false))});
  return 0;
}

void Chat::OnPrivateLine(std::string_view body, bool unfiltered) {
  const std::u16string text = ReadChatText(body);
  std::u16string sender;
  // The sender is read from the text itself, as in "[Ann] psst". When none is found the line still
  // shows and the last partner stays. An unfiltered line sets the partner even if that name is
  // black-listed.
  if (PrivateLineSender(text, sender)) {
    if (!unfiltered && Blacklisted(sender)) return;
    lastPrivatePartner_ = sender;
  }
  if (!unfiltered) {
    AddMessage({text, kChatPrivate, 0, 0});
    return;
  }
  const std::u16string line = BracketedKey(u"GAME_CT_PRIVAT") + text;
  // Goes to every list, as AddMessage does for filtered private lines, so it is seen whichever
  // channel is open.
  for (int32_t list = 0; list < kListCount; ++list)
    AddLine(line, list, kUnfilteredPink.red, kUnfilteredPink.green, kUnfilteredPink.blue, 0, 0, 0, 0, 0);
}

// ---- Lines ------------------------------------------------------------------------------------

void Chat::ShowHelp() {
  AddMessage({Vorn::GetLanguageTable().GetText(u"CHAT_CHATHELP1"), kChatSystem, 0, 0});
  AddMessage({Vorn::GetLanguageTable().GetText(u"CHAT_CHATHELP2"), kChatSystem, 0, 0});
}

// The type is either a channel or one of the kChat kinds, and it decides colour and lists. A type
// without a case is dropped.
void Chat::AddMessage(ChatMessage message) {
  CleanText(message.text);
  Colour colour;
  std::vector<int32_t> lists;
  switch (message.type) {
    case kChannelNation:
      colour = kWhite, lists = {0};
      break;
    case kChannelSolar: {
      const std::u16string prefix = BracketedKey(u"CHAT_BT_SOLARS");
      // Added after CleanText, so the label itself is never masked.
      message.text = prefix + message.text;
      // The label moves the name to the right, so the range's end moves too: "[System] " is 9 and
      // "[Bob] " is 6, giving 15. The start stays, so the label takes the name's colour as well.
      message.nameEnd += Length(prefix);
      colour = kSolarGreen, lists = {0};
      break;
    }
    case kChannelGalaxy:
      colour = kWhite, lists = {1};
      break;
    case kChannelRoom1:
      colour = kWhite, lists = {2};
      break;
    case kChannelRoom2:
      colour = kWhite, lists = {3};
      break;
    case kChatPrivate:
      message.text = BracketedKey(u"GAME_CT_PRIVAT") + message.text;
      colour = kPrivateMagenta, lists = {0, 1, 2, 3};
      break;
    case kChatSystem:
      colour = kSystemYellow, lists = {0, 1, 2, 3};
      break;
    case kChatNotice:
      colour = kNoticeOrange;
      // A notice goes only to the list of the current channel. If that channel has no list, the
      // vector stays empty and nothing is shown.
      if (ChatListOfChannel(channel_) >= 0) lists = {ChatListOfChannel(channel_)};
      break;
    case kChannelArmy:
      colour = kWhite, lists = {3};
      break;
    default:
      return;
  }
  for (int32_t list : lists)
    AddLine(message.text, list, colour.red, colour.green, colour.blue, message.nameStart, message.nameEnd, 0,
            0, 0);
}

// Tabs become blanks before the mask runs, so with "darn" as a masked word "darn\tit" ends as "**
// it". Without an app the mask is skipped, but the replacements from cleaning_ still run.
void Chat::CleanText(std::u16string& text) const {
  std::replace(text.begin(), text.end(), u'\t', u' ');
  if (ClientApp* app = GetApp()) text = app->Words().Mask(text, 1);
  Vorn::ReplaceString(text, cleaning_.title, cleaning_.titleReplacement, 0);
  for (const std::u16string& host : cleaning_.hosts) Vorn::ReplaceString(text, host, u" ", 0);
}

// Rewrites the text when it finds a link: "[DESIGNLINK|58|Hawk]" becomes "Hawk", and the range and
// design id describe the new text.
void Chat::ParseDesignLink(std::u16string& text, int32_t& linkStart, int32_t& linkEnd, int32_t& designId) {
  FindDesignLink(text, linkStart, linkEnd, designId);
}

// The list item of a line: its text, the design as item data, its colour and the
// colours of its name and link ranges. The row itself is built when it comes into view:
// lines that scroll past unseen cost no row.
namespace {
// nameStart comes separately because ChatLine does not store it. An empty range adds no span, so
// those glyphs keep the line's own colour.
Vorn::GUIListItem ItemOf(const ChatLine& line, int32_t nameStart) {
  Vorn::GUIListItem item;
  item.text = line.text;
  item.data = Vorn::IntToWString(line.designId);
  item.coloured = true;
  item.red = line.red, item.green = line.green, item.blue = line.blue;
  if (nameStart < line.nameEnd)
    item.glyphSpans.push_back(
        {nameStart, line.nameEnd, kNameColour.red, kNameColour.green, kNameColour.blue});
  if (line.linkStart < line.linkEnd)
    item.glyphSpans.push_back(
        {line.linkStart, line.linkEnd, kLinkColour.red, kLinkColour.green, kLinkColour.blue});
  return item;
}
}  // namespace

void Chat::AddLine(const std::u16string& text, int32_t list, int32_t red, int32_t green, int32_t blue,
                   int32_t nameStart, int32_t nameEnd, int32_t linkStart, int32_t linkEnd, int32_t designId) {
  // The list index is checked here because it is used directly for lists_, lines_ and scrollBars_
  // below.
  if (!loaded_ || list < 0 || list >= kListCount) return;
  AddLineFrom(text, list, red, green, blue, nameStart, nameEnd, linkStart, linkEnd, designId, false, false);
  // The line's rows go into the list at once; the list, its records and its scroll bar end
  // as after adding and trimming row by row: a trim keeps the newest records from the
  // 101st on, however many came.
  std::vector<Vorn::GUIListItem> items;
  items.reserve(pendingRows_.size());
  for (const auto& [line, start] : pendingRows_) items.push_back(ItemOf(line, start));
  // The result is taken as the number of leading rows the list accepted. Only those get a record
  // in lines_, so records and items keep matching by index; the text of the others goes to the
  // log.
  const size_t added = size_t(lists_[list]->AppendItems(std::move(items)));
  for (size_t k = 0; k < pendingRows_.size(); ++k) {
    if (k < added)
      lines_[list].push_back(std::move(pendingRows_[k].first));
    else
      Vorn::GetHtmlLog().NoticeText(u"chat错误，内容：" + pendingRows_[k].first.text);
  }
  pendingRows_.clear();
  while (lines_[list].size() > kMaxLines) TrimList(list);
  // The newest row shows. Done once for all the rows of the line: the end is the same as
  // after every row, without moving the bar for rows that are passed at once.
  Vorn::GUIScrollBar* bar = scrollBars_[list];
  // The newest row's bar must not appear on the screen for a list that is itself hidden.
  if (!lists_[list]->IsVisible()) bar->SetVisible(false);
  bar->SetValue(bar->GetMaxValue());
}

// `fits`: the text is the head of a line that was measured already; it is measured again
// only when expanding it or finding a link in it changed it. `plain`: the text is part of
// one that had no language reference and no link markup, so it has none either and is not
// searched again.
void Chat::AddLineFrom(std::u16string text, int32_t list, int32_t red, int32_t green, int32_t blue,
                       int32_t nameStart, int32_t nameEnd, int32_t linkStart, int32_t linkEnd,
                       int32_t designId, bool fits, bool plain) {
  if (!plain) {
    const bool references = HasLngReference(text);
    if (references) {
      // An expanded text has a new length, so an earlier measurement no longer holds. It also
      // stays not plain, so its pieces are searched again.
      std::u16string expanded = ExpandLngText(text, false);
      if (expanded != text) text = std::move(expanded), fits = false;
    }
    const bool markup = text.find(u"[DESIGNLINK") != std::u16string::npos;
    plain = !references && !markup;
  }
  // A piece of a wrapped link line after the link's end has no link range but keeps the
  // line's design: looking for a link again would take it away.
  if (linkEnd == 0 && designId == 0) {
    if (plain)
      linkStart = 0;  // what finding no link gives
    else
      ParseDesignLink(text, linkStart, linkEnd, designId);
    // Finding a link replaced its markup with the display text, so the row has to be measured
    // again.
    if (linkEnd != 0) fits = false;
  }
  // Each round queues the head and keeps the rest, so rows are queued in reading order. With 50
  // glyphs to a row and a link at 46 to 146, the pieces get the link ranges 46 to 50, 0 to 50 and
  // 0 to 46.
  for (;;) {
    const size_t cut = fits ? text.size() : BreakPosition(text, list);
    if (cut >= text.size()) {
      QueueRow(std::move(text), red, green, blue, nameStart, nameEnd, linkStart, linkEnd, designId);
      return;
    }
    const int32_t i = int32_t(cut);
    std::u16string head = text.substr(0, cut);
    // The cut falls inside the name: the head ends in name colour, and the rest starts with what
    // remains of it. A link can only lie further on, so its range just shifts left.
    if (i < nameEnd) {
      AddLineFrom(std::move(head), list, red, green, blue, nameStart, i, 0, 0, 0, true, plain);
      nameStart = 0;
      nameEnd -= i;
      if (linkEnd != 0) linkStart -= i, linkEnd -= i;
    } else if (i < linkStart) {
      // The cut falls between name and link, so the head carries no design and the link moves
      // whole into the rest.
      AddLineFrom(std::move(head), list, red, green, blue, nameStart, nameEnd, 0, 0, 0, true, plain);
      nameStart = nameEnd = 0;
      linkStart -= i, linkEnd -= i;
    } else if (i >= linkEnd) {
      // The link ends within the head, or there is none, in which case linkEnd is 0. The rest
      // loses its ranges but keeps designId.
      AddLineFrom(std::move(head), list, red, green, blue, nameStart, nameEnd, linkStart, linkEnd, designId,
                  true, plain);
      nameStart = nameEnd = linkStart = linkEnd = 0;
    } else {
      // The cut splits the link: the head's range stops at the cut and the rest's starts at 0,
      // both with the same design.
      AddLineFrom(std::move(head), list, red, green, blue, nameStart, nameEnd, linkStart, i, designId, true,
                  plain);
      nameStart = nameEnd = 0;
      linkStart = 0;
      linkEnd -= i;
    }
    text.erase(0, cut);
  }
}

// Where a line breaks to fit the list: the first character whose glyph would reach past
// the width left beside the scroll bar (text.size() when all fit). Every line keeps at
// least one character.
size_t Chat::BreakPosition(const std::u16string& text, int32_t list) const {
  const int64_t available = int64_t(lists_[list]->GetWidth()) - int64_t(scrollBars_[list]->GetWidth()) - 22;
  // With no room left beside the bar, the text is not wrapped at all.
  if (available <= 0) return text.size();

  Vorn::xFont& font = Vorn::xFont::GetInstance();
  int64_t width = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const Vorn::GlyphCell* cell = font.FindGlyph(text[i]);
    // Neighbouring glyphs overlap by 2 pixels, so each adds its width less 2, and the test below
    // gives the last one its 2 back. With cells 10 wide and 366 available, 45 glyphs need 45 * 8 +
    // 2 = 362 and fit; the 46th would need 370, so the break is at 45.
    width += (cell ? int64_t(cell->right) - cell->left : 0) - 2;
    // A cut at 0 would leave AddLineFrom's text unchanged and its loop endless, so even a glyph
    // that is too wide takes a row.
    if (width + 2 > available) return std::max<size_t>(i, 1);
  }
  return text.size();
}

void Chat::QueueRow(std::u16string text, int32_t red, int32_t green, int32_t blue, int32_t nameStart,
                    int32_t nameEnd, int32_t linkStart, int32_t linkEnd, int32_t designId) {
  // Only collects: AddLine moves the queued rows into the list and clears the queue before it
  // returns.
  pendingRows_.push_back(
      {ChatLine{text, red, green, blue, nameEnd, linkStart, linkEnd, designId}, nameStart});
}

// Drops the oldest kTrimmedLines records and rebuilds the list's items from those left, so both
// agree again. AddLine repeats this until the bound holds: 101 records and 250 new rows make 351,
// then 251, then 151.
void Chat::TrimList(int32_t list) {
  if (!loaded_ || list < 0 || list >= kListCount) return;
  std::vector<ChatLine>& lines = lines_[list];
  lists_[list]->Clear();
  lines.erase(lines.begin(), lines.begin() + std::min(kTrimmedLines, lines.size()));
  std::vector<Vorn::GUIListItem> items;
  items.reserve(lines.size());
  // The start of the name range is not in the record, so rebuilt rows colour the name from 0.
  for (const ChatLine& line : lines) items.push_back(ItemOf(line, 0));
  lists_[list]->AppendItems(std::move(items));
  Vorn::GUIScrollBar* bar = scrollBars_[list];
  bar->SetValue(bar->GetMaxValue());
  // The width is worked out from the drag bar's right edge: at 396 with a width of 10, and the
  // list at 6, it gives 400.
  SetSize(dragBar_->GetX() + int32_t(dragBar_->GetWidth()) - lists_[0]->GetX(), DragHeight());
}

// ---- Announcements ------------------------------------------------------------------------------

float Chat::AnnouncementSeconds(const std::u16string& text, bool keepLong) {
  const size_t narrow = size_t(std::count_if(text.begin(), text.end(), [](char16_t c) { return c <= 255; }));
  // A character up to 255 counts 1/3 - 1/4 = 1/12 of a second and others 1/3, so 300 narrow ones
  // give 25 seconds and 300 wide ones 100.
  float seconds = float(text.size()) / 3.0f - float(narrow) / 4.0f;
  if (seconds < 5.0f) seconds = 5.0f;
  if (keepLong) return seconds;
  // The bounds are strict: 100 seconds become 25, but exactly 30 is divided by 2.8, giving about
  // 10.7. No step brings the result below the minimum of 5.
  if (seconds > 50.0f) return seconds / 4.0f;
  if (seconds > 30.0f) return seconds / 3.2f;
  if (seconds > 20.0f) return seconds / 2.8f;
  if (seconds > 10.0f) return seconds / 2.0f;
  return seconds;
}

void Chat::ShowAnnouncement(const std::u16string& text, int32_t textRed, int32_t textGreen, int32_t textBlue,
                            int32_t windowRed, int32_t windowGreen, int32_t windowBlue, bool keepLong) {
  if (!loaded_) return;
  const std::u16string shown = ExpandLngText(text, false);
  // The label has to hold the new text before the window is sized, since the window takes the
  // label's width and height plus 4 for its border.
  announceLabel_->SetText(u"");
  announceLabel_->SetHeight(14);
  announceLabel_->SetText(shown);
  announceWindow_->SetVisible(true);
  announceWindow_->SetImageSize(0, int32_t(announceLabel_->GetWidth()) + 4,
                                int32_t(announceLabel_->GetHeight()) + 4);
  announceWindow_->SetPositionInt(GetDisplayState().width / 2, 30, Vorn::kAnchorTopCentre);
  announceWindow_->SetColor(windowRed, windowGreen, windowBlue);
  announceLabel_->SetColor(textRed, textGreen, textBlue);
  // Timed by the expanded text, the one on screen. A new announcement replaces the interval of the
  // one still showing.
  SetInterval(AnnouncementSeconds(shown, keepLong));
}

// Ends what ShowAnnouncement began: its interval has run out, so the window is hidden and the
// interval goes back to 0.
void Chat::OnTick(float) {
  if (announceWindow_) announceWindow_->SetVisible(false);
  SetInterval(0);
}
