// The login conversation with the game server: the login request (command 10) built from
// the overlay's login result, the choice of server from the command line, and the
// receiver of the server's answers during login (notices, goodbye, character creation,
// the server clock and the end of login, which hands over to the game session).
#pragma once

#include <ace/Message_Block.h>
#include <ace/Time_Value.h>

#include <cstdint>
#include <optional>
#include <string>

#include "client/cvn/engine/core/Pulse.h"
#include "client/cvn/net/OOLogic.h"
#include "stubs/overlay/Sidelamp.h"

class ACE_INET_Addr;
namespace Vorn {
class SceneNode;
}

// The server a command line selects: "sls" followed by one character or two digits reads
// key n of [servers] in "servers2.set"; the developer token is the local machine.
struct ServerChoice {
  std::string host;
  int32_t index = -1;
};
std::optional<ServerChoice> ChooseServer(const std::u16string& commandLine);

// The payload of the login request: the program's digest, the adapter address text, and
// the three texts of the overlay's login result. Empty when it would not fit a message.
std::string BuildLoginRequestPayload(const uint8_t (&programDigest)[20], const uint8_t (&mac)[6],
                                     const std::string& t1, const std::string& account,
                                     const std::string& t3);

// The overlay's login callback; the user data is the title screen (frmLogin). 1 when
// signed in.
int32_t LoginResultCallback(int32_t result, const ovk::LoginResult* login, void* titleScreen, void* unused);

class LoginServer : public Vorn::CmdDispatch, public Vorn::Pulse {
 public:
  // How long the server may stay silent after the request before the login is given up.
  static constexpr float kAnswerTimeoutSeconds = 30.0f;

  LoginServer();
  ~LoginServer() override;

  // Connects to the chosen server and sends the request (the login callback's work after
  // the title screen has been told). False when nothing could be sent.
  static bool StartLogin(const std::string& t1, const std::string& account, const std::string& t3);

  int OnConnected() override;
  int OnConnectionClosed(ACE_Message_Block* block) override;
  int OnCommand(uint16_t code, ACE_Message_Block* block) override;
  void OnTick(float elapsedSeconds) override;

  // Starts (or restarts) the wait for the server's next answer.
  void AwaitAnswer();
  bool ClosedByServer() const { return closedByServer_; }

  // The live receiver (at most one), and its end with the program.
  static LoginServer* Current();
  static void DestroyCurrent();

 private:
  Vorn::SceneNode* Find(const char16_t* name) const;
  void ShowNotice(const std::string& key);
  // Hands a goodbye with this narrow text to the dispatcher as a received message.
  static void QueueGoodbye(const std::string& text);

  bool closedByServer_ = false;
  Vorn::SceneNode* startNode_ = nullptr;
  Vorn::SceneNode* waitNode_ = nullptr;
  Vorn::SceneNode* createNode_ = nullptr;
  float silentSeconds_ = 0;
};
