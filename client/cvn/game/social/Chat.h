// The chat window: so far the lines added to it and its channel choice. Its layout
// "Chat.xml", its lists and its commands come with the chat's own work.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/cvn/engine/util/LanguageTable.h"

// One chat line: its text, its type (0..8; 6 is a system line shown in every list) and two
// values that some types carry.
struct ChatMessage {
  std::u16string text;
  int32_t type = 0;
  int32_t value1 = 0;
  int32_t value2 = 0;
};

// The chat's channel option group: which channel tab is selected.
class ChatChannelGroup {
 public:
  void SelectIndex(int32_t index) { selected_ = index; }
  int32_t SelectedIndex() const { return selected_; }

 private:
  int32_t selected_ = 0;
};

class Chat {
 public:
  static constexpr int32_t kSystemLine = 6;

  void AddMessage(const ChatMessage& message) { lines_.push_back(message); }
  ChatChannelGroup* GetChannelGroup() { return &channels_; }
  // Loads the chat window; its layout comes with the chat's own work.
  void Load() { loaded_ = true; }
  // Adds the two help lines as system lines.
  void ShowHelp();
  bool IsLoaded() const { return loaded_; }
  const std::vector<ChatMessage>& Lines() const { return lines_; }

 private:
  std::vector<ChatMessage> lines_;
  ChatChannelGroup channels_;
  bool loaded_ = false;
};

inline void Chat::ShowHelp() {
  for (const char16_t* key : {u"CHAT_CHATHELP1", u"CHAT_CHATHELP2"})
    AddMessage({Vorn::GetLanguageTable().GetText(key), kSystemLine, 0, 0});
}
