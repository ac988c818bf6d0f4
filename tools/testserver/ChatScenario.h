// The "chat" scenario of the game server fixture: the session's bring-up, then one line of
// every chat message the client takes (announcements, system and notice lines, channel,
// room and private lines, filtered and unfiltered), among them a room line whose room-name
// length runs past the body and lines from "Eve" (whom the whole-program tests put on the
// black list), and a galaxy line from Bob with a link to design kChatLinkedDesign
// ("Falcon"). Design link data (158) comes damaged (empty, cut, without an id) among the
// lines; asked for the linked design (157), the server sends a cut record and then the
// design. Every chat command the client sends is described in the chat log.
#pragma once

#include <cstdint>
#include <string>

namespace cvn::testserver {

class TestServer;
struct Message;

// The sender whose lines the client must drop.
inline constexpr char16_t kChatBlockedSender[] = u"Eve";
// The design Bob's link names, and its name.
inline constexpr int32_t kChatLinkedDesign = 7001;
inline constexpr char16_t kChatLinkedDesignName[] = u"Falcon";

void PushChatLines(TestServer& server);
// Answers a request of the chat (157, the design behind a link).
void AnswerChatRequest(TestServer& server, const Message& m);
// Whether the command is one the chat sends.
bool IsChatCommand(uint16_t command);
// One readable line for a chat command: its number and its fields, texts as UTF-8
// ("249 target=Bob text=hello there").
std::string DescribeChatCommand(const Message& m);

}  // namespace cvn::testserver
