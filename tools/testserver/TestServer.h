// Game server as the client meets it, for tests and local runs: frames, scrambles with the
// key in force per direction (the default key until command 10, then the session key derived
// from the account), can wrap its messages in packed commands 0 or 19, records a transcript
// of every decoded message, plays named scenarios and injects faults.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace cvn::testserver {

class DesignScenario;
class ConstructionScenario;

// How messages sent with Send() travel.
enum class Pack {
  None,       // plain frame, payload scrambled
  Command0,   // packed into command 0, not scrambled
  Command19,  // packed into command 19, outer payload scrambled
};

// One decoded message of the transcript.
struct Message {
  bool fromClient = false;
  uint16_t command = 0;
  uint32_t length = 0;      // payload length from the header
  bool sessionKey = false;  // the key that (un)scrambled it: session key or default key
  std::string payload;      // plain payload bytes (for a packed message: the inner message)
  int packedIn = -1;        // 0 or 19 when the message travelled packed in that command
  int connection = 0;       // 1 for the first accepted connection, 2 for the next...
};

// A message of a scripted list.
struct Scripted {
  uint16_t command = 0;
  std::string payload;
};

// Frames one server message: the 8-byte header in plain, then the payload, scrambled with
// `key` unless it is null. Used by the server and by anyone who needs the raw bytes.
std::string FrameServerMessage(uint16_t command, std::string_view payload, const uint8_t* key);
// The payload of a packed message (command 0 or 19) holding the inner message, not scrambled.
std::string PackServerMessage(uint16_t innerCommand, std::string_view innerPayload);

class TestServer {
 public:
  using Handler = std::function<void(TestServer&, const Message&)>;

  struct Options {
    std::string bindAddress = "127.0.0.1";  // must lie in 127.0.0.0/8
    uint16_t port = 0;                      // 0: an ephemeral port
    Pack pack = Pack::None;                 // how Send() wraps messages
    size_t writeChunk = 0;                  // >0: write frames in pieces of this many bytes
    int chunkPauseUs = 200;                 // pause between pieces
    // The login scenarios: the player id of command 60, the server clock's distance from
    // the real one (command 57), and how long after the login the session scenarios end
    // the connection ("bye", "drop", "rst").
    int32_t playerId = 1;
    int64_t clockSkewSeconds = 0;
    int endDelayMs = 500;
    // Notices (command 13) sent at the end of the session's bring-up.
    std::vector<std::string> sessionNotices = {"E2E_SESSION_UP"};
  };

  TestServer();
  explicit TestServer(Options options);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  // Binds and starts the serving thread. False (with error()) for an address outside
  // 127.0.0.0/8, a bind failure or a second start.
  bool Start();
  void Stop();
  const std::string& error() const { return error_; }
  uint16_t port() const { return port_; }
  const std::string& address() const { return options_.bindAddress; }
  const Options& options() const { return options_; }

  // Named scenarios: "accept" (nothing), "echo" (every client message comes back under its
  // command), "script" (the scripted list on connect), "close" and "reset" (the scripted list,
  // then a close or a reset), "login" (57 with the server time and 60 with player id 1 in
  // answer to 10). The login scenarios answer command 10:
  //   "session"  the account has a character: 57, 60, then the session's bring-up: the
  //              player, commander, data table and round records, the galaxy, a friend,
  //              a ticker text, 59 and the session notices; requests for commanders (160)
  //              and designs (155) are answered;
  //   "newchar"  no character yet: 57, 56; command 15 (the new name) is answered with 60;
  //   "refuse"   the goodbye 12 "E2E_REFUSED", then a close;
  //   "bye"      as "session", then after the end delay 12 "E2E_BYE" and a close;
  //   "drop"     as "session", then after the end delay a close without goodbye;
  //   "rst"      as "session", then after the end delay a reset;
  //   "system"   as "session", then the system window's records and answers
  //              (SystemScenario.h).
  //   "chat"     as "session", then one line of every chat message and damaged design
  //              link data (ChatScenario.h); the design behind Bob's link is sent when
  //              asked (157); the chat commands the client sends are described in the
  //              chat log.
  //   "design"   as "session" with the tables, design slots and research points of ship
  //              design (DesignScenario.h), answering the design commands 151 to 155.
  //   "starmap"  as "session", then a star system with another player's planet is
  //              entered (StarMapScenario.h); army look-ups (208, 209) are answered.
  //   "galaxy"   as "session", then a galaxy of five systems with damaged messages among
  //              them (GalaxyScenario.h); entering Rigel (127) opens the "starmap" system.
  //   "solar"    as "session" with ship designs, a dockyard type and the queue extension,
  //              then a star system with damaged messages among the good ones, a fleet
  //              that flies, and answers to the own planets' records, renaming, ship
  //              orders and collections (SolarScenario.h).
  //   "construction" as "session" with the technologies, research points and nation of
  //              the research lists, then damaged records among good ones; the research
  //              commands 146 to 148 are answered (ConstructionScenario.h).
  // False for an unknown name.
  bool SetScenario(const std::string& name, std::vector<Scripted> script = {});
  static const std::vector<std::string>& ScenarioNames();

  // Runs an action on the serving thread once the delay has passed.
  void After(std::chrono::milliseconds delay, std::function<void(TestServer&)> action);

  // Called on the serving thread for every client message of that command / every connection.
  void On(uint16_t command, Handler handler);
  void OnConnect(std::function<void(TestServer&)> handler);

  // Sends one message to the current client with the key in force, wrapped as the options say.
  bool Send(uint16_t command, std::string_view payload);
  // Sends one message as a packed command 0 or 19 whose payload is `packedBytes` as given
  // (for a bad run-length code); command 19 scrambles it.
  bool SendPacked(uint16_t outerCommand, std::string_view packedBytes);
  // Sends a header naming `length` with `payload` after it (may be shorter or longer).
  bool SendHeader(uint16_t command, uint32_t length, std::string_view payload);
  // Writes bytes as they are.
  bool SendRaw(std::string_view bytes);
  // Ends the current connection with a close (FIN) or a reset (RST).
  void Close();
  void Reset();

  // Waits for a client connection / the end of the current one.
  bool WaitForClient(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  bool WaitForDisconnect(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  int connections() const;
  // Waits until `count` connections have been accepted in all (they may have ended since).
  bool WaitForConnections(int count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Waits for the next client message of that command that Expect has not returned yet.
  std::optional<Message> Expect(uint16_t command,
                                std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Waits until the transcript holds `count` client messages.
  bool WaitForClientMessages(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));

  std::vector<Message> transcript() const;
  // The "chat" scenario's readable lines for the chat commands received, in order; the sink
  // (called on the serving thread) sees each as it comes.
  std::vector<std::string> chatLog() const;
  void SetChatLogSink(std::function<void(const std::string&)> sink);
  // One JSON object a line: dir, cmd, len, key, hex.
  static std::string ToJsonLine(const Message& m);
  void SetTranscriptSink(std::function<void(const std::string&)> sink);

  bool sessionKeyInForce() const;

 private:
  void Run();
  void SendSessionBringUp();
  void AnswerSessionRequest(const Message& m);
  void Accept();
  void ReadClient();
  void DropClient(bool reset);
  void HandleClientMessage(Message m);
  void PlayLoginScenario(const std::string& scenario, const Message& m);
  void SendServerTime();
  void RunDueActions();
  void Record(const Message& m);
  bool WriteFrame(const std::string& bytes);
  bool SendWithKey(uint16_t command, std::string_view payload, bool scramble, Message record);
  void Wake();

  Options options_;
  std::string error_;
  uint16_t port_ = 0;
  int listenFd_ = -1;
  int wakePipe_[2] = {-1, -1};
  std::thread thread_;
  bool stopping_ = false;

  std::mutex writeMutex_;     // serialises writes; held while a writer uses the client socket
  mutable std::mutex mutex_;  // guards everything below
  std::condition_variable changed_;
  int clientFd_ = -1;
  int connections_ = 0;
  bool sessionKey_ = false;
  uint8_t key_[8] = {};
  std::string rx_;
  std::vector<Message> transcript_;
  std::map<uint16_t, size_t> expected_;  // per command: transcript index after the last Expect
  std::map<uint16_t, Handler> handlers_;
  std::function<void(TestServer&)> onConnect_;
  std::function<void(const std::string&)> sink_;
  std::vector<std::string> chatLog_;
  std::function<void(const std::string&)> chatSink_;
  std::string scenario_ = "accept";
  std::vector<Scripted> script_;
  std::unique_ptr<DesignScenario> design_;              // the "design" scenario's state
  std::unique_ptr<ConstructionScenario> construction_;  // the "construction" scenario's state
  struct Timed {
    std::chrono::steady_clock::time_point due;
    std::function<void(TestServer&)> action;
  };
  std::vector<Timed> timed_;
};

}  // namespace cvn::testserver
