// Game server fixture: a poll loop on one thread that accepts one client at a time, reads
// and decodes its frames, records them and runs the scenario; writers on any thread.
#include "tools/testserver/TestServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "include/common/CommandCodes.h"
#include "include/common/Protocol.h"
#include "include/common/ProtocolConstants.h"
#include "server/engine/RunLength.h"
#include "server/engine/Scrambler.h"
#include "tools/testrecords/RecordBuilders.h"
#include "tools/testserver/ChatScenario.h"
#include "tools/testserver/ConstructionScenario.h"
#include "tools/testserver/DesignScenario.h"
#include "tools/testserver/GalaxyScenario.h"
#include "tools/testserver/SolarScenario.h"
#include "tools/testserver/StarMapScenario.h"
#include "tools/testserver/SystemScenario.h"

namespace cvn::testserver {

namespace {

// Works in place on count bytes starting at from; key must point to 8 bytes. ReadClient decodes
// with the same call that scrambles the frames sent.
void Scramble(const uint8_t* key, std::string& bytes, size_t from, size_t count) {
  const auto& k = *reinterpret_cast<const uint8_t(*)[8]>(key);
  Vorn::ScrambleRange(k, reinterpret_cast<uint8_t*>(bytes.data()) + from, count);
}

// A field that does not fit into the string reads as 0, which the login parsing relies on when a
// body is cut short.
uint32_t ReadU32(const std::string& s, size_t at) {
  uint32_t v = 0;
  if (at + 4 <= s.size()) std::memcpy(&v, s.data() + at, 4);
  return v;
}

}  // namespace

// The header stays readable and counts the payload alone in its length. With a key the payload is
// scrambled, without one it stays plain. This differs from client frames, whose header is
// scrambled too.
std::string FrameServerMessage(uint16_t command, std::string_view payload, const uint8_t* key) {
  ServerMessageHeader h{};
  h.command = command;
  h.length = static_cast<uint32_t>(payload.size());
  std::string out(reinterpret_cast<const char*>(&h), sizeof h);
  out.append(payload);
  if (key) Scramble(key, out, sizeof h, payload.size());
  return out;
}

// Packs a complete inner frame, header included and unscrambled. Any scrambling is done on the
// outer frame by the sender.
std::string PackServerMessage(uint16_t innerCommand, std::string_view innerPayload) {
  std::string inner = FrameServerMessage(innerCommand, innerPayload, nullptr);
  std::string packed;
  Vorn::PackRunLength(reinterpret_cast<const uint8_t*>(inner.data()), inner.size(), packed);
  return packed;
}

TestServer::TestServer() : TestServer(Options{}) {}
TestServer::TestServer(Options options) : options_(std::move(options)) {
  std::memcpy(key_, kDefaultScramblerKey, 8);
}
TestServer::~TestServer() {
  Stop();
}

// Opens the listening socket and the wake pipe before the serving thread starts, since Run polls
// both from its first pass. On failure it returns false with the reason in error_.
bool TestServer::Start() {
  if (thread_.joinable()) {
    error_ = "already started";
    return false;
  }
  in_addr addr{};
  if (inet_pton(AF_INET, options_.bindAddress.c_str(), &addr) != 1 || (ntohl(addr.s_addr) >> 24) != 127) {
    error_ = "bind address must lie in 127.0.0.0/8: " + options_.bindAddress;
    return false;
  }
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr = addr;
  sa.sin_port = htons(options_.port);
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(listenFd_, 8) != 0) {
    error_ = std::string("bind: ") + std::strerror(errno);
    ::close(listenFd_);
    listenFd_ = -1;
    return false;
  }
  socklen_t len = sizeof sa;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&sa), &len);
  // Read back from the socket because port 0 in the options lets the system choose a free one.
  port_ = ntohs(sa.sin_port);
  // Both ends are non-blocking: Wake must not hang on a full pipe, and the loop in Run that
  // empties it ends when nothing is left.
  if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    error_ = "pipe";
    return false;
  }
  stopping_ = false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

// Sets the flag, wakes the poll and joins before closing the descriptors, which the thread uses
// until it ends. Handlers and timed actions run on that thread, so calling this from one of them
// would make the thread join itself.
void TestServer::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  Wake();
  thread_.join();
  DropClient(false);
  ::close(listenFd_);
  ::close(wakePipe_[0]);
  ::close(wakePipe_[1]);
  listenFd_ = wakePipe_[0] = wakePipe_[1] = -1;
}

// One byte ends the wait in poll. A failed write on a full pipe does no harm, because the pipe is
// then readable already.
void TestServer::Wake() {
  char c = 1;
  ssize_t r = ::write(wakePipe_[1], &c, 1);
  (void)r;
}

const std::vector<std::string>& TestServer::ScenarioNames() {
  static const std::vector<std::string> names = {
      "accept", "echo", "script", "close", "reset",  "login",   "session", "newchar",      "refuse", "bye",
      "drop",   "rst",  "system", "chat",  "design", "starmap", "galaxy",  "construction", "solar"};
  return names;
}

// An unknown name changes nothing. design_ and construction_ exist just while their own scenario
// is set, and the rest of the class tests these pointers instead of the name. A script is played
// from the next accepted connection on.
bool TestServer::SetScenario(const std::string& name, std::vector<Scripted> script) {
  bool known = false;
  for (const std::string& n : ScenarioNames()) known |= name == n;
  if (!known) return false;
  std::lock_guard lock(mutex_);
  scenario_ = name;
  script_ = std::move(script);
  design_ = name == "design" ? std::make_unique<DesignScenario>(options_.playerId) : nullptr;
  construction_ =
      name == "construction" ? std::make_unique<ConstructionScenario>(options_.playerId) : nullptr;
  return true;
}

// A command has one handler, and a later call replaces it. It runs on the serving thread, after
// the scenario has answered the message.
void TestServer::On(uint16_t command, Handler handler) {
  std::lock_guard lock(mutex_);
  handlers_[command] = std::move(handler);
}

void TestServer::OnConnect(std::function<void(TestServer&)> handler) {
  std::lock_guard lock(mutex_);
  onConnect_ = std::move(handler);
}

void TestServer::SetTranscriptSink(std::function<void(const std::string&)> sink) {
  std::lock_guard lock(mutex_);
  sink_ = std::move(sink);
}

void TestServer::SetChatLogSink(std::function<void(const std::string&)> sink) {
  std::lock_guard lock(mutex_);
  chatSink_ = std::move(sink);
}

std::vector<std::string> TestServer::chatLog() const {
  std::lock_guard lock(mutex_);
  return chatLog_;
}

// The action runs on the serving thread. Wake is needed because that thread may be sleeping in
// poll with a timeout worked out before this entry existed.
void TestServer::After(std::chrono::milliseconds delay, std::function<void(TestServer&)> action) {
  {
    std::lock_guard lock(mutex_);
    timed_.push_back({std::chrono::steady_clock::now() + delay, std::move(action)});
  }
  Wake();
}

// Due actions are moved out under the lock and run after its release, because they may call Send
// or After, which take mutex_ themselves. Those due in the same pass run in the order they were
// added, and an action added by one of them waits for the next pass.
void TestServer::RunDueActions() {
  std::vector<std::function<void(TestServer&)>> due;
  {
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    for (auto it = timed_.begin(); it != timed_.end();) {
      if (it->due <= now) {
        due.push_back(std::move(it->action));
        it = timed_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& action : due) action(*this);
}

void TestServer::Run() {
  for (;;) {
    pollfd fds[3];
    int n = 0;
    int client;
    int timeoutMs = -1;
    {
      // The client socket and the nearest timer are read together under the lock, then poll waits
      // without it so that other threads can send.
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      client = clientFd_;
      const auto now = std::chrono::steady_clock::now();
      for (const Timed& t : timed_) {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.due - now).count();
        // The cast cuts off fractions, so one millisecond is added to avoid waking early: 4.6 ms
        // becomes 4 and the wait 5. Overdue entries wait 0, and a wait is capped at a minute,
        // after which the loop works it out again.
        int wait = ms < 0 ? 0 : static_cast<int>(std::min<long long>(ms + 1, 60000));
        if (timeoutMs < 0 || wait < timeoutMs) timeoutMs = wait;
      }
    }
    fds[n++] = {wakePipe_[0], POLLIN, 0};
    fds[n++] = {listenFd_, POLLIN, 0};
    // The third entry exists just while a client is connected, which is why n is compared with 3
    // before it is looked at.
    if (client >= 0) fds[n++] = {client, POLLIN, 0};
    int ready = ::poll(fds, n, timeoutMs);
    RunDueActions();
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents) {
      char buf[64];
      while (::read(wakePipe_[0], buf, sizeof buf) > 0) {
      }
    }
    if (fds[1].revents & POLLIN) Accept();
    // A timed action or Accept may have dropped or replaced the client since the poll. ReadClient
    // therefore looks up the socket again and reads without waiting.
    if (n == 3 && fds[2].revents) ReadClient();
  }
}

// Replaces the client and starts the new connection from a clean state, then plays the script and
// calls the connect handler with no lock held, since both may send.
void TestServer::Accept() {
  int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  DropClient(false);  // one client at a time: a new connection replaces the old one
  std::function<void(TestServer&)> onConnect;
  std::string scenario;
  std::vector<Scripted> script;
  {
    std::lock_guard lock(mutex_);
    clientFd_ = fd;
    // The number tells connections apart in the transcript and lets a delayed ending see that its
    // client has been replaced.
    ++connections_;
    sessionKey_ = false;
    // The previous client may have switched to its session key, while a new one starts with the
    // default key until its own login.
    std::memcpy(key_, kDefaultScramblerKey, 8);
    rx_.clear();
    onConnect = onConnect_;
    scenario = scenario_;
    script = script_;
  }
  changed_.notify_all();
  if (scenario == "script" || scenario == "close" || scenario == "reset") {
    for (const auto& s : script) Send(s.command, s.payload);
    if (scenario == "close") Close();
    if (scenario == "reset") Reset();
  }
  if (onConnect) onConnect(*this);
}

// Appends what one read brings to rx_, then takes complete frames off its front. A frame may be
// spread over several reads, so an incomplete one stays in rx_ for the next call.
void TestServer::ReadClient() {
  char buf[65536];
  ssize_t got;
  {
    std::lock_guard lock(mutex_);
    if (clientFd_ < 0) return;
    // mutex_ is held during the read, so it must not wait for data.
    got = ::recv(clientFd_, buf, sizeof buf, MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (got > 0) rx_.append(buf, static_cast<size_t>(got));
  }
  // Zero means that the client has closed its side; other read errors end the connection in the
  // same way.
  if (got <= 0) {
    DropClient(false);
    return;
  }
  // Client frames: a 4-byte header and the payload, each scrambled from key position 0.
  // One message at a time is decoded and handled, so that what answers a message goes out
  // with the key in force when it arrived, however many came in one read: the key switches
  // to the session key once command 10 has been read, before command 10 is answered.
  for (;;) {
    Message m;
    {
      std::lock_guard lock(mutex_);
      if (rx_.size() < sizeof(MessageHeader)) return;
      // The header is decoded in a copy. If the payload is not complete yet, the bytes in rx_ are
      // still scrambled and can be decoded again on the next call.
      std::string header = rx_.substr(0, sizeof(MessageHeader));
      Scramble(key_, header, 0, header.size());
      MessageHeader h;
      std::memcpy(&h, header.data(), sizeof h);
      if (rx_.size() < sizeof h + h.length) return;
      m.fromClient = true;
      m.command = h.command;
      m.length = h.length;
      // Noted before the login check below, so the login message itself is recorded with the
      // default key.
      m.sessionKey = sessionKey_;
      m.connection = connections_;
      m.payload = rx_.substr(sizeof h, h.length);
      Scramble(key_, m.payload, 0, m.payload.size());
      rx_.erase(0, sizeof h + h.length);
      if (m.command == cmd::kLogin) {
        // Login body: ... 202 u32 |t1|, 206 u32 |account|, 210 t1, account, t3.
        uint32_t t1 = ReadU32(m.payload, 202), account = ReadU32(m.payload, 206);
        // Adding in size_t keeps two large 32-bit lengths from wrapping to a small sum. If the
        // body is too short for them, the default key stays in force.
        if (size_t{210} + t1 + account <= m.payload.size()) {
          std::string name = m.payload.substr(210 + t1, account);
          DeriveSessionKey(name, name, key_);
          sessionKey_ = true;
        }
      }
    }
    // Outside the lock, because the answers go through Send, which takes mutex_.
    HandleClientMessage(std::move(m));
  }
}

// The message enters the transcript before it is answered, so it stands there ahead of its
// replies. The scenario acts first, then the handler set with On.
void TestServer::HandleClientMessage(Message m) {
  Record(m);
  Handler handler;
  std::string scenario;
  {
    std::lock_guard lock(mutex_);
    auto it = handlers_.find(m.command);
    if (it != handlers_.end()) handler = it->second;
    scenario = scenario_;
  }
  if (scenario == "echo") Send(m.command, m.payload);
  PlayLoginScenario(scenario, m);
  if (handler) handler(*this, m);
}

void TestServer::SendServerTime() {
  NetTime now{};
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  now.seconds = ts.tv_sec + options_.clockSkewSeconds;
  // Nanoseconds are cut to microseconds: 123456789 becomes 123456. The skew moves whole seconds.
  now.microseconds = static_cast<int32_t>(ts.tv_nsec / 1000);
  Send(cmd::kServerTime, std::string_view(reinterpret_cast<const char*>(&now), sizeof now));
}

namespace {

template <typename R>
std::string_view View(const R& r) {
  return std::string_view(reinterpret_cast<const char*>(&r), sizeof r);
}

// The records are taken as one block from the vector's storage, so R must be trivially copyable;
// no count is put in front.
template <typename R>
std::string Join(const std::vector<R>& rs) {
  return std::string(reinterpret_cast<const char*>(rs.data()), rs.size() * sizeof(R));
}

int32_t Int32(const std::string& payload) {
  int32_t v = 0;
  if (payload.size() >= 4) std::memcpy(&v, payload.data(), 4);
  return v;
}

}  // namespace

// Sends the state a client gets after login or character creation, in a fixed order that ends with
// the session start and the notices. The design, construction and solar scenarios replace some of
// the records and tables with their own.
void TestServer::SendSessionBringUp() {
  namespace tr = testrecords;
  const int64_t now = ::time(nullptr) + options_.clockSkewSeconds;
  constexpr int32_t kCommanderId = 7;
  // The name is compared in a small lambda so that the lock is released before the first Send
  // takes it again.
  const bool solarScenario = [this] {
    std::lock_guard lock(mutex_);
    return scenario_ == "solar";
  }();
  Send(cmd::kPlayerRecord, View(design_         ? design_->Player(kCommanderId, now)
                                : construction_ ? construction_->Player(kCommanderId, now)
                                : solarScenario ? solar::Player(options_.playerId, kCommanderId, now)
                                                : tr::Player(options_.playerId, kCommanderId, now)));
  Send(cmd::kCommander, View(tr::Commander(kCommanderId, options_.playerId, u"Tester", now)));
  const int32_t limit = 3;
  Send(cmd::kPlayerValue, View(limit));
  Send(cmd::kTechTable, design_         ? DesignScenario::Techs()
                        : construction_ ? ConstructionScenario::Techs()
                                        : Join(std::vector{tr::Tech(1, u"Lasers"), tr::Tech(2, u"Shields")}));
  Send(cmd::kBuildingTable, solarScenario ? solar::Buildings() : Join(std::vector{tr::Building(1, u"Mine")}));
  Send(cmd::kComponentTable,
       design_ ? DesignScenario::Components() : Join(std::vector{tr::Component(1, u"Laser")}));
  Send(cmd::kHullTable, design_ ? DesignScenario::Hulls() : Join(std::vector{tr::Hull(1, u"Frigate")}));
  // The design scenario sends both tables a second time, passed through CutTable, after the whole
  // ones.
  if (design_) {
    Send(cmd::kComponentTable, DesignScenario::CutTable(DesignScenario::Components()));
    Send(cmd::kHullTable, DesignScenario::CutTable(DesignScenario::Hulls()));
  }
  const std::vector<uint8_t> round = tr::RoundPayload(tr::Round(now - 10 * 86400), {u"Tip one", u"Tip two"});
  Send(cmd::kRound, std::string_view(reinterpret_cast<const char*>(round.data()), round.size()));
  Send(cmd::kGalaxy,
       Join(std::vector{tr::StarSystem(1, u"Vega", 100, 100), tr::StarSystem(2, u"Rigel", 300, 120),
                        tr::StarSystem(3, u"Home", 200, 300)}));
  Send(cmd::kFriendList, Join(std::vector{tr::Member(8, u"Friend")}));
  const std::u16string ticker = u"E2E_TICKER";
  Send(cmd::kTicker, std::string_view(reinterpret_cast<const char*>(ticker.data()), ticker.size() * 2));
  // The body is two 32-bit integers followed by UTF-16 text without a terminator: 8 + 7 * 2 = 22
  // bytes.
  std::string start(8, '\0');
  const int32_t ab[2] = {1, 2};
  std::memcpy(start.data(), ab, 8);
  const std::u16string text = u"Corvane";
  start.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  Send(cmd::kSessionStart, start);
  for (const std::string& notice : options_.sessionNotices) Send(cmd::kNotice, notice);
}

void TestServer::AnswerSessionRequest(const Message& m) {
  namespace tr = testrecords;
  const int64_t now = ::time(nullptr) + options_.clockSkewSeconds;
  // These scenarios get the request first, and one they report as answered goes no further. The 7
  // is the commander id that the bring-up used.
  if (design_ && design_->Answer(*this, m, 7, now)) return;
  if (construction_ && construction_->Answer(*this, m, 7, now)) return;
  if (m.command == cmd::kRequestCommander) {
    Send(cmd::kCommander, View(tr::Commander(Int32(m.payload), options_.playerId, u"Officer", now)));
  } else if (m.command == cmd::kRequestDesign) {
    Send(cmd::kDesign, View(tr::Design(Int32(m.payload), u"Design", 1)));
  } else if (m.command == cmd::kArmyOfPlayer) {
    // The reply repeats the player's id before the army's: a request for 77 gets {77, 55}, one for
    // a player without an army {id, 0}.
    const int32_t answer[2] = {Int32(m.payload), starmap::ArmyOfPlayer(Int32(m.payload))};
    Send(cmd::kArmyOfPlayer, View(answer));
  } else if (m.command == cmd::kRequestArmy) {
    Send(cmd::kArmy, View(starmap::Army(Int32(m.payload))));
  }
}

// Chooses the answer by scenario and by whether the message is the login. Scenarios without a
// branch here, such as "accept" and "echo", get nothing from it.
void TestServer::PlayLoginScenario(const std::string& scenario, const Message& m) {
  // The player's id as its 4 raw bytes; the view points into options_, which outlives this call.
  const std::string_view id(reinterpret_cast<const char*>(&options_.playerId), sizeof options_.playerId);
  const bool login = m.command == cmd::kLogin;
  const bool sessionKind = scenario == "session" || scenario == "bye" || scenario == "drop" ||
                           scenario == "rst" || scenario == "system" || scenario == "chat" ||
                           scenario == "design" || scenario == "starmap" || scenario == "galaxy" ||
                           scenario == "construction" || scenario == "solar";
  if (scenario == "login" && login) {
    SendServerTime();
    Send(cmd::kLoginDone, id);
  } else if (scenario == "newchar") {
    if (login) {
      SendServerTime();
      // The login is answered with the lack of a character. The login result and the bring-up
      // follow once the client has created one.
      Send(cmd::kNoCharacter, {});
    } else if (m.command == cmd::kCreateCharacter) {
      Send(cmd::kLoginDone, id);
      SendSessionBringUp();
    } else {
      AnswerSessionRequest(m);
    }
  } else if (scenario == "refuse" && login) {
    Send(cmd::kGoodbye, "E2E_REFUSED");
    Close();
  } else if (scenario == "galaxy" && m.command == cmd::kEnterSystem) {
    // This branch stands before the general one, so a system entry in this scenario does not reach
    // AnswerSessionRequest.
    galaxy::AnswerEnter(*this, m, options_.playerId, ::time(nullptr) + options_.clockSkewSeconds);
  } else if (sessionKind && !login) {
    AnswerSessionRequest(m);
    if (scenario == "system") AnswerSystemScenario(*this, m);
    if (scenario == "solar")
      solar::Answer(*this, m, options_.playerId, ::time(nullptr) + options_.clockSkewSeconds);
    if (scenario == "chat") AnswerChatRequest(*this, m);
    if (scenario == "chat" && IsChatCommand(m.command)) {
      const std::string line = DescribeChatCommand(m);
      std::function<void(const std::string&)> sink;
      {
        // The sink is copied under the lock and called after its release, so a slow one does not
        // hold up other threads.
        std::lock_guard lock(mutex_);
        chatLog_.push_back(line);
        sink = chatSink_;
      }
      changed_.notify_all();
      if (sink) sink(line);
    }
  } else if (sessionKind && login) {
    // The client gets the time and its id before the session's records, and the scenario's own
    // messages come last because they build on those records.
    SendServerTime();
    Send(cmd::kLoginDone, id);
    SendSessionBringUp();
    if (scenario == "system") StartSystemScenario(*this);
    if (scenario == "chat") PushChatLines(*this);
    if (scenario == "starmap")
      starmap::SendSystem(*this, options_.playerId, ::time(nullptr) + options_.clockSkewSeconds);
    if (scenario == "galaxy") galaxy::SendGalaxy(*this);
    if (scenario == "solar")
      solar::SendSystem(*this, options_.playerId, ::time(nullptr) + options_.clockSkewSeconds);
    if (construction_) construction_->Start(*this);
    // If the client reconnects during the delay, the count goes from 1 to 2, say, and the action
    // leaves the new connection alone. It captures copies because it runs after this function has
    // returned.
    const int connection = connections();
    auto end = [scenario, connection](TestServer& server) {
      if (server.connections() != connection) return;  // a later connection is not ended
      if (scenario == "bye") {
        server.Send(cmd::kGoodbye, "E2E_BYE");
        server.Close();
      } else if (scenario == "drop") {
        server.Close();
      } else if (scenario == "rst") {
        server.Reset();
      }
    };
    if (scenario == "bye" || scenario == "drop" || scenario == "rst")
      After(std::chrono::milliseconds(options_.endDelayMs), end);
  }
}

// Stores messages of both directions and wakes the waiting callers. The sink gets its line after
// the lock is released.
void TestServer::Record(const Message& m) {
  std::function<void(const std::string&)> sink;
  {
    std::lock_guard lock(mutex_);
    transcript_.push_back(m);
    sink = sink_;
  }
  changed_.notify_all();
  if (sink) sink(ToJsonLine(m));
}

// Takes writeMutex_ first, so the socket is not closed while WriteFrame is sending on it, and its
// number cannot be reused for another connection in the middle of a frame. Code that needs both
// locks must take them in this order. Without a client it does nothing.
void TestServer::DropClient(bool reset) {
  std::lock_guard write(writeMutex_);
  {
    std::lock_guard lock(mutex_);
    if (clientFd_ < 0) return;
    if (reset) {
      // Lingering for zero seconds makes the close send an RST and discard unsent data instead of
      // ending with a FIN.
      linger l{1, 0};
      ::setsockopt(clientFd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    ::close(clientFd_);
    clientFd_ = -1;
    rx_.clear();
  }
  changed_.notify_all();
  // The thread may be polling a set that still holds the closed descriptor; waking it makes it
  // build a new one.
  Wake();
}

void TestServer::Close() {
  // A shutdown sends the FIN at once; the serving thread closes the socket when it sees the
  // client's end.
  std::lock_guard write(writeMutex_);
  std::lock_guard lock(mutex_);
  // clientFd_ stays set until the serving thread has seen the end, so WaitForDisconnect may still
  // have to wait after this call.
  if (clientFd_ >= 0) ::shutdown(clientFd_, SHUT_RDWR);
}

void TestServer::Reset() {
  DropClient(true);
}

// Holds writeMutex_ for the whole frame, so frames sent from several threads do not mix. mutex_ is
// held just to fetch the socket, which leaves reading and waiting free during a slow write.
bool TestServer::WriteFrame(const std::string& bytes) {
  std::lock_guard write(writeMutex_);
  int fd;
  {
    std::lock_guard lock(mutex_);
    fd = clientFd_;
  }
  if (fd < 0) return false;
  size_t chunk = options_.writeChunk ? options_.writeChunk : bytes.size();
  size_t done = 0;
  while (done < bytes.size()) {
    // With a chunk of 4, a frame of 10 bytes goes out as 4, 4 and 2, with a pause after the first
    // two. A partial send continues from where it stopped.
    size_t n = std::min(chunk, bytes.size() - done);
    // Without MSG_NOSIGNAL a client that has gone would end the process with SIGPIPE; this way the
    // call fails and false is returned.
    ssize_t w = ::send(fd, bytes.data() + done, n, MSG_NOSIGNAL);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(w);
    if (options_.writeChunk && done < bytes.size() && options_.chunkPauseUs > 0)
      ::usleep(static_cast<useconds_t>(options_.chunkPauseUs));
  }
  return true;
}

// The key and the sessionKey flag are copied under one lock, so the transcript names the key the
// frame was scrambled with. The record stays even if the write then fails.
bool TestServer::SendWithKey(uint16_t command, std::string_view payload, bool scramble, Message record) {
  uint8_t key[8];
  {
    std::lock_guard lock(mutex_);
    std::memcpy(key, key_, 8);
    record.sessionKey = sessionKey_;
    record.connection = connections_;
  }
  // Recorded before the write, so that whoever reads the message finds it in the transcript.
  std::string frame = FrameServerMessage(command, payload, scramble ? key : nullptr);
  Record(record);
  return WriteFrame(frame);
}

// The transcript keeps the command and payload as the caller gave them; packedIn tells which outer
// command carried them. Command0 frames go out unscrambled, Command19 frames scrambled.
bool TestServer::Send(uint16_t command, std::string_view payload) {
  Message m;
  m.command = command;
  m.length = static_cast<uint32_t>(payload.size());
  m.payload = std::string(payload);
  switch (options_.pack) {
    case Pack::None:
      return SendWithKey(command, payload, true, std::move(m));
    case Pack::Command0:
      m.packedIn = cmd::kPacked;
      return SendWithKey(cmd::kPacked, PackServerMessage(command, payload), false, std::move(m));
    case Pack::Command19:
      m.packedIn = cmd::kPackedScrambled;
      return SendWithKey(cmd::kPackedScrambled, PackServerMessage(command, payload), true, std::move(m));
  }
  return false;
}

// Sends bytes that the caller has packed, well formed or not, and records them under the outer
// command.
bool TestServer::SendPacked(uint16_t outerCommand, std::string_view packedBytes) {
  Message m;
  m.command = outerCommand;
  m.length = static_cast<uint32_t>(packedBytes.size());
  m.payload = std::string(packedBytes);
  return SendWithKey(outerCommand, packedBytes, outerCommand != cmd::kPacked, std::move(m));
}

// The length in the header is the caller's and need not match the payload: it may announce 100
// bytes while 10 follow. The payload is not scrambled and the frame is not recorded.
bool TestServer::SendHeader(uint16_t command, uint32_t length, std::string_view payload) {
  ServerMessageHeader h{};
  h.command = command;
  h.length = length;
  std::string bytes(reinterpret_cast<const char*>(&h), sizeof h);
  bytes.append(payload);
  return WriteFrame(bytes);
}

// Sends the bytes without header or scrambling, and leaves no transcript entry.
bool TestServer::SendRaw(std::string_view bytes) {
  return WriteFrame(std::string(bytes));
}

bool TestServer::WaitForClient(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return clientFd_ >= 0; });
}

bool TestServer::WaitForDisconnect(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return clientFd_ < 0; });
}

// Counts accepted connections and not present ones, so a client that has already left still
// counts.
bool TestServer::WaitForConnections(int count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return connections_ >= count; });
}

int TestServer::connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

bool TestServer::sessionKeyInForce() const {
  std::lock_guard lock(mutex_);
  return sessionKey_;
}

// expected_ remembers per command where the next search starts, so each message is returned once.
// With matches at positions 0 and 3, the first call returns 0 and moves the start to 1, the second
// returns 3. On a timeout the result is empty and the start stays.
std::optional<Message> TestServer::Expect(uint16_t command, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  std::optional<Message> found;
  changed_.wait_for(lock, timeout, [&] {
    for (size_t i = expected_[command]; i < transcript_.size(); ++i) {
      if (transcript_[i].fromClient && transcript_[i].command == command) {
        expected_[command] = i + 1;
        found = transcript_[i];
        return true;
      }
    }
    return false;
  });
  return found;
}

// Counts client messages over the whole transcript, those already returned by Expect and those of
// earlier connections included.
bool TestServer::WaitForClientMessages(size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] {
    size_t n = 0;
    for (const auto& m : transcript_) n += m.fromClient;
    return n >= count;
  });
}

std::vector<Message> TestServer::transcript() const {
  std::lock_guard lock(mutex_);
  return transcript_;
}

std::string TestServer::ToJsonLine(const Message& m) {
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(m.payload.size() * 2);
  // The bytes must be read as unsigned, or values from 0x80 up could give a negative index into
  // kHex. Hex also spares the payload any JSON escaping.
  for (unsigned char c : m.payload) {
    hex.push_back(kHex[c >> 4]);
    hex.push_back(kHex[c & 15]);
  }
  return std::string("{\"dir\":\"") + (m.fromClient ? "c2s" : "s2c") +
         "\",\"conn\":" + std::to_string(m.connection) + ",\"cmd\":" + std::to_string(m.command) +
         (m.packedIn >= 0 ? ",\"packed\":" + std::to_string(m.packedIn) : std::string()) +
         ",\"len\":" + std::to_string(m.length) + ",\"key\":\"" + (m.sessionKey ? "session" : "default") +
         "\",\"hex\":\"" + hex + "\"}";
}

}  // namespace cvn::testserver
