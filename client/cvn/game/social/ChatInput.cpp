// The chat's input line: keys, the history of typed lines, the limits against flooding and
// repeating, the slash commands, channel lines with their echo, announcement requests and
// the lines other screens send through the chat.
#include <algorithm>

#include "client/cvn/engine/gui/GUIEditBox.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUI_CommonDialog.h"
#include "client/cvn/engine/input/Keyboard.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/session/Game.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/game/social/Chat.h"
#include "client/cvn/game/social/wire/ChatWire.h"
#include "include/common/CommandCodes.h"
#include "platform/keys/Keys.h"
#include "platform/window/WindowSystem.h"
#include "server/engine/MessageBlock.h"

namespace {

// The comparison with this is strict, so a third line exactly 3.0 seconds after the first already
// passes.
constexpr double kFloodWindowSeconds = 3.0;

// Drops only spaces and tabs, wherever they stand in the text; a text of other whitespace still
// counts as non-empty.
std::u16string WithoutBlanks(const std::u16string& text) {
  std::u16string out;
  for (char16_t c : text)
    if (c != u' ' && c != u'\t') out.push_back(c);
  return out;
}

// Stops at the first zero or at size, so a field filled to its last character needs no terminator
// and is not read past its end.
std::u16string FieldText(const char16_t* field, size_t size) {
  return std::u16string(field, std::find(field, field + size, u'\0'));
}

// Takes the length from the array type, so it works on record fields but not on plain pointers.
template <size_t N>
std::u16string FieldText(const char16_t (&field)[N]) {
  return FieldText(field, N);
}

}  // namespace

// The keyboard object decides when there is one; the window system is asked only without it.
bool Chat::KeyHeld(uint32_t vk) {
  const Vorn::CKeyboard* keyboard = Vorn::GetKeyboard();
  return keyboard ? keyboard->IsKeyDown(vk) : plat::windows().asyncKeyDown(vk);
}

namespace {

// Fractions count: from 10 s 200000 us to 12 s 700000 us gives 2.5, which is still inside the
// flood window.
double SecondsBetween(const plat::TimeOfDay& from, const plat::TimeOfDay& to) {
  return double(to.sec - from.sec) + double(to.usec - from.usec) / 1e6;
}

}  // namespace

// The block's length is 16 bits wide, so a body must stay within 65535 bytes. Without an app the
// message is dropped silently.
void Chat::Send(uint16_t code, const std::string& body) const {
  ClientApp* app = GetApp();
  if (!app) return;
  ACE_Message_Block* block = Vorn::MakeMessageBlock(code, uint16_t(body.size()));
  Vorn::WriteBytes(*block, body.data(), body.size());
  app->Network().Send(block);
}

// The cursor counts back from the newest line: 0 is the empty input, 1 the newest line, size() the
// oldest. With three lines, the first step back sets it to 1 and shows index 2. Only the sign of
// step matters.
void Chat::BrowseHistory(int32_t step) {
  if (step > 0) {
    if (history_.empty()) return;
    historyCursor_ = std::min<int32_t>(historyCursor_ + 1, int32_t(history_.size()));
  } else {
    historyCursor_ -= 1;
    // Returning here also keeps cursor 0 from indexing one past the last line below.
    if (historyCursor_ <= 0) {
      historyCursor_ = 0;
      inputBox_->SetText(u"");
      return;
    }
  }
  inputBox_->SetText(history_[history_.size() - size_t(historyCursor_)]);
  inputBox_->MoveCaretToEnd();
}

void Chat::OpenAnnounceDialog() {
  ClientApp* app = GetApp();
  Vorn::GUI_CommonDialog* dialog = Vorn::GUI_CommonDialog::ShowMessageBox(
      app->InterfaceRoot(), app->Engine().SkinFolder() + u"Common_Input.xml",
      Vorn::GetLanguageTable().GetText(u"CHAR_UI_ADETIP"), u"InputAnnounce", u"", u"");
  // The limit is skipped when the dialog did not open or has no input box.
  if (Vorn::GUIEditBox* input = dialog ? dialog->InputBox() : nullptr) input->SetMaxChars(100);
}

// A window opens with a line; the third line within three seconds of the window's first is
// refused; once a third line passes, the count starts again with the next line.
bool Chat::PassesFloodLimit() {
  const plat::TimeOfDay now = plat::clock().timeOfDay();
  // A refusal changes neither count nor start, so retrying does not lengthen the wait. After lines
  // at 0 s and 1 s, a try at 2.5 s is refused and one at 3 s passes.
  if (floodCount_ >= 2) {
    if (SecondsBetween(floodStart_, now) < kFloodWindowSeconds) {
      AddMessage({u"LNG(CHAT_SPDTOFAST)", kChatSystem, 0, 0});
      return false;
    }
    floodStart_ = now;
    // The increment below turns this into 0, so the next line sets a new window start.
    floodCount_ = -1;
  } else if (floodCount_ == 0) {
    floodStart_ = now;
  }
  ++floodCount_;
  return true;
}

// The order of the checks matters: a slash command also has to pass the channel, flood and repeat
// checks, so "/help" on the nation channel is refused to a player without a nation. Channel and
// flood refusals keep the typed text in the input, while a repeated line is cleared.
void Chat::SendInputLine() {
  ClientApp* app = GetApp();
  if (!app) return;
  const PlayerRecord& player = app->Player();
  // With Ctrl and Alt held the text goes out as an announcement, its blanks removed. This path
  // skips the channel and flood checks and leaves the history alone.
  if (KeyHeld(plat::kVkControl) && KeyHeld(plat::kVkMenu)) {
    const std::u16string text = WithoutBlanks(inputBox_->GetText());
    if (!text.empty()) {
      Send(cmd::kChatAnnounce, ChatTextBody(text));
      inputBox_->SetText(u"");
    }
    return;
  }
  const char16_t* refusal = nullptr;
  if (channel_ == kChannelNation && player.nationId <= 0) refusal = u"CHAT_NOORGANIZ";
  if (channel_ == kChannelSolar && !SystemShown()) refusal = u"CHAT_NOSOLARSS";
  if (channel_ == kChannelArmy && player.armyId <= 0) refusal = u"GUILD_WN_NOARM";
  if (refusal) {
    AddMessage({Vorn::GetLanguageTable().GetText(refusal), kChatSystem, 0, 0});
    return;
  }
  // Tested before the flood limit, so blank lines do not count towards it. It also guarantees that
  // text[0] exists further down.
  if (WithoutBlanks(inputBox_->GetText()).empty()) {
    inputBox_->SetText(u"");
    return;
  }
  if (!PassesFloodLimit()) return;
  const std::u16string text = inputBox_->GetText();
  // Only the last accepted line is compared, so A, B, A passes. A repeat has already counted
  // towards the flood limit.
  if (text == lastSentText_) {
    ++repeatCount_;
    AddMessage({Vorn::GetLanguageTable().GetText(u"CHAT_DNTREPEAT"), kChatSystem, 0, 0});
    inputBox_->SetText(u"");
    return;
  }
  repeatCount_ = 0;
  lastSentText_ = text;
  history_.push_back(text);
  if (history_.size() > kHistoryLimit) history_.pop_front();
  // The next step back starts at the newest line again, and the cursor stays valid after the
  // oldest was dropped.
  historyCursor_ = 0;
  if (text[0] == u'/') {
    RunSlashCommand(text);
    inputBox_->SetText(u"");
    return;
  }
  // Parsing a copy keeps text as typed for the echo and the server. A link to a design outside the
  // player's slots stops here: with slots 57 and 60, a link to 58 is neither echoed nor sent,
  // though the line is already in the history.
  std::u16string copy = text;
  int32_t linkStart, linkEnd, designId;
  ParseDesignLink(copy, linkStart, linkEnd, designId);
  if (designId > 0 && std::find(std::begin(player.designSlots), std::end(player.designSlots),
                                uint32_t(designId)) == std::end(player.designSlots))
    return;
  if (channel_ == kChannelNation) AppendRecent(recentNationText_, text);
  if (channel_ == kChannelGalaxy) AppendRecent(recentGalaxyText_, text);
  const std::u16string prefix = Prefix(true);
  AddMessage({prefix + text, channel_, 0, int32_t(prefix.size())});
  // A line that matches the pattern has been echoed by now but is not sent, and it stays in the
  // input. An empty pattern blocks nothing.
  if (!cleaning_.blockedPattern.empty() && Vorn::WildcardMatch(text, cleaning_.blockedPattern)) return;
  SendChannelLine(text);
  inputBox_->SetText(u"");
}

// Either view is enough: a system index other than 0 in the solar map or in the battle view.
bool Chat::SystemShown() const {
  Game* game = GetGame();
  return game && (game->SolarMap().System().index != 0 || game->BattleView().System().index != 0);
}

std::u16string Chat::OwnName() const {
  Game* game = GetGame();
  ClientApp* app = GetApp();
  if (!game || !app || app->Player().commanderId <= 0) return {};
  return FieldText(game->Commanders().Get(app->Player().commanderId).name);
}

// "[nation] [army] [name] ": the army tag except on the army channel, the nation on the
// galaxy channel and, when asked, on the army channel.
std::u16string Chat::Prefix(bool nationOnArmyChannel) const {
  // Built from the inside out, each tag going in front of the last: on the galaxy channel, name
  // Bob, army TF1 and nation Terra give "[Terra] [TF1] [Bob] ". Without a game the tags stay but
  // are empty.
  std::u16string prefix = u"[" + OwnName() + u"] ";
  ClientApp* app = GetApp();
  Game* game = GetGame();
  if (!app) return prefix;
  const PlayerRecord& player = app->Player();
  if (channel_ != kChannelArmy && player.armyId > 0)
    prefix = u"[" + (game ? FieldText(game->OwnArmy().abbreviation) : u"") + u"] " + prefix;
  const bool nationTag = channel_ == kChannelGalaxy || (nationOnArmyChannel && channel_ == kChannelArmy);
  if (nationTag && player.nationId > 0) prefix = u"[" + (game ? game->NationName() : u"") + u"] " + prefix;
  return prefix;
}

// Rooms are addressed by name, the other channels by number. Any other channel sends nothing.
void Chat::SendChannelLine(const std::u16string& text) {
  switch (channel_) {
    case kChannelNation:
    case kChannelSolar:
    case kChannelGalaxy:
    case kChannelArmy:
      Send(cmd::kChatChannelSay, ChatChannelSayBody(channel_, text));
      break;
    case kChannelRoom1:
    case kChannelRoom2:
      Send(cmd::kChatRoomSay, ChatRoomSayBody(roomNames_[channel_ == kChannelRoom1 ? 0 : 1], text));
      break;
    default:
      break;
  }
}

// Skips the flood, repeat, link and pattern checks of SendInputLine and adds nothing to the
// history. The echo leaves out the nation on the army channel.
void Chat::SendText(const std::u16string& text) {
  if (!loaded_) return;
  const std::u16string prefix = Prefix(false);
  AddMessage({prefix + text, channel_, 0, int32_t(prefix.size())});
  SendChannelLine(text);
}

// The first matching branch wins. A known command with too few words, such as "/w Bob", does
// nothing, without a notice.
void Chat::RunSlashCommand(const std::u16string& line) {
  std::vector<std::u16string> parts;
  // Returns the number of parts, which has to be checked before parts is indexed.
  auto split = [&](int maxParts) {
    Vorn::SplitString(parts, line, u" ", maxParts);
    return parts.size();
  };
  auto matches = [&](const char16_t* pattern) { return Vorn::WildcardMatch(line, pattern); };
  if (matches(u"/w *")) {
    // The name may have at most nine characters and may not be the player's own.
    if (split(3) == 3 && parts[1].size() < 10 && parts[1] != OwnName())
      Send(cmd::kChatWhisper, ChatWhisperBody(parts[1], parts[2]));
  } else if (matches(u"/r *")) {
    if (!lastPrivatePartner_.empty() && split(2) == 2)
      Send(cmd::kChatWhisper, ChatWhisperBody(lastPrivatePartner_, parts[1]));
  } else if (line == u"/rpwt") {
    // Changes only the label's text on this client; nothing is sent.
    Game* game = GetGame();
    if (auto* label = game ? dynamic_cast<Vorn::GUILabel*>(game->ResearchLabel()) : nullptr)
      label->SetText(Vorn::GetLanguageTable().GetText(u"RESOURCE_RPOIN") + Vorn::FormatThousands(999999999));
  } else if (line == u"/help") {
    ShowHelp();
  } else if (line == u"/online") {
    Send(cmd::kChatOnline, ChatIntsBody({0}));
  } else if (matches(u"/a *")) {
    Send(cmd::kChatA, ChatTextBody(line.substr(3)));
  } else if (matches(u"/setres *")) {
    // Only the first number is required; missing ones go out as -1, so "/setres 5" sends 5, -1,
    // -1.
    if (split(4) >= 2)
      Send(cmd::kChatSetRes,
           ChatIntsBody({LeadingDecimal(parts[1]), parts.size() > 2 ? LeadingDecimal(parts[2]) : -1,
                         parts.size() > 3 ? LeadingDecimal(parts[3]) : -1}));
  } else if (matches(u"/setrp *")) {
    if (split(2) == 2) Send(cmd::kChatSetRp, ChatIntsBody({LeadingDecimal(parts[1])}));
  } else if (line == u"/fb") {
    Send(cmd::kChatFb, ChatIntsBody({0}));
  } else if (line == u"/fw") {
    Send(cmd::kChatFw, ChatIntsBody({0}));
  } else if (line == u"/test65278") {
    Send(cmd::kTest65278, ChatIntsBody({0}));
  } else if (line == u"/rq") {
    Send(cmd::kChatRq, ChatIntsBody({0}));
  } else if (matches(u"/addcmdr *")) {
    // The number is typed after the name but goes first into the body.
    if (split(3) == 3) Send(cmd::kChatAddCommander, ChatAddCommanderBody(LeadingDecimal(parts[2]), parts[1]));
  } else if (matches(u"/music *")) {
    Send(cmd::kChatMusic, ChatTextBody(line.substr(7)));
  } else if (matches(u"/whois *")) {
    if (split(2) == 2) Send(cmd::kChatWhois, ChatTextBody(parts[1]));
  } else if (matches(u"/kill *")) {
    // Sends nothing yet: the name is kept until "/sure" repeats it, and another "/kill" replaces
    // it.
    if (split(2) == 2) {
      pendingKillTarget_ = parts[1];
      AddMessage({u"Please Sure...", kChatSystem, 0, 0});
    }
  } else if (matches(u"/sure *")) {
    // After "/kill Bob" only "/sure Bob" sends; another name leaves the target pending. Clearing
    // it afterwards makes a second "/sure" do nothing.
    if (split(2) == 2 && parts[1] == pendingKillTarget_ && !pendingKillTarget_.empty()) {
      Send(cmd::kChatKill, ChatTextBody(parts[1]));
      pendingKillTarget_.clear();
    }
  } else if (matches(u"/kick *")) {
    if (split(2) == 2) Send(cmd::kChatKick, ChatTextBody(parts[1]));
  } else {
    // Whatever matched no branch goes to the server whole, slash included.
    Send(cmd::kChatInput, ChatTextBody(line));
  }
}
