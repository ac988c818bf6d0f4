// Records over a real connection: every record the test server builds arrives through the
// reactor thread and the dispatcher, decodes and re-encodes byte for byte; the request
// caches wait for the server's answer and give up when it stays silent.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <thread>

#include "client/cvn/net/OOLogic.h"
#include "client/cvn/net/PacketCipher.h"
#include "client/cvn/net/records/NetRequestChannel.h"
#include "client/cvn/net/records/RecordMessages.h"
#include "client/cvn/net/records/RecordText.h"
#include "client/cvn/net/testing/NetTestSupport.h"
#include "include/common/CommandCodes.h"
#include "server/engine/Protocol.h"
#include "tools/testrecords/RecordBuilders.h"

namespace records {
namespace {

namespace tr = testrecords;

// Copies by iterator range, so zero bytes inside a record are kept.
std::string Str(const std::vector<uint8_t>& v) {
  return std::string(v.begin(), v.end());
}

// The bytes a decoded message stands for, written back with the record writers.
std::string Reencode(const DecodedRecords& d) {
  std::string out;
  auto put = [&](const void* p, size_t n) { out.append(static_cast<const char*>(p), n); };
  // Each alternative of the variant is written in its own wire form; a command without records
  // leaves the string empty, which then fails the comparison with the bytes sent.
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
        } else if constexpr (std::is_same_v<T, RoundMessage>) {
          put(&v.round, sizeof v.round);
          for (const auto& tip : v.tips) {
            // The prefix counts bytes, not UTF-16 units: the seven units of "Tip one" are written
            // with a length of 14.
            int32_t n = static_cast<int32_t>(tip.size() * 2);
            put(&n, 4);
            put(tip.data(), tip.size() * 2);
          }
        } else if constexpr (std::is_same_v<T, std::vector<RankingEntry>>) {
          // Member and value are written separately, so padding the compiler may put inside
          // RankingEntry cannot slip into the output.
          for (const auto& e : v) {
            put(&e.member, sizeof e.member);
            put(&e.value, 8);
          }
        } else {
          for (const auto& r : v) {
            // A fresh block of one record's size is used per record, and only the bytes the writer
            // produced are appended.
            ACE_Message_Block b(sizeof r);
            WriteFixedRecord(b, r);
            put(b.rd_ptr(), b.length());
          }
        }
      },
      d);
  return out;
}

// Collects what the dispatcher delivers for the codes it is registered for. The re-encoded bytes
// are kept by code, so a second message with the same code would replace the first in the map
// while the count still rises.
class Receiver : public Vorn::CmdDispatch {
 public:
  int OnCommand(uint16_t code, ACE_Message_Block* block) override {
    got[code] = Reencode(DecodeRecords(code, *block));
    ++count;
    if (onCommand) onCommand(code, block);
    return 0;
  }
  std::map<uint16_t, std::string> got;
  int count = 0;
  std::function<void(uint16_t, ACE_Message_Block*)> onCommand;
};

// Fixture with a live connection: the client handler and its reactor run against a test server,
// while received commands are dispatched on the test's own thread, when it pumps the queue or
// waits in a cache.
class Loopback : public ::testing::Test {
 protected:
  void SetUp() override {
    // The cipher is reached through a global accessor, so a key set by an earlier test is cleared
    // before the new connection is made.
    GetPacketCipher().ClearKey();
    ASSERT_TRUE(reactorThread.Start());
    ASSERT_TRUE(server.SetScenario("accept"));
    ASSERT_TRUE(server.Start());
    // The server must already be started here, because Connect needs something to connect to;
    // WaitForClient then makes sure the server side has the connection before a test sends
    // anything.
    handler = std::make_unique<Vorn::Server_Handler>(&Vorn::GetOOLogic(), &reactor);
    ASSERT_EQ(handler->Connect(Vorn::testing::AddressOf(server)), 0);
    ASSERT_TRUE(server.WaitForClient());
  }
  // The handler goes first, while the reactor it is attached to still runs. Once the thread has
  // stopped, the last ProcessQueue empties what is left in the shared queue, so that it does not
  // turn up in the next test.
  void TearDown() override {
    handler.reset();
    reactorThread.Stop();
    Vorn::GetOOLogic().ProcessQueue();
  }
  // Dispatches queued commands until the condition holds or ten seconds have passed. Running out
  // of time is not reported, so the caller has to check the condition again afterwards.
  void PumpUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      Vorn::GetOOLogic().ProcessQueue();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // Members are built in this order and destroyed in reverse: the reactor comes first because both
  // the thread object and the handler hold its address.
  ACE_Reactor reactor;
  Vorn::ReactorThread reactorThread{&reactor};
  cvn::testserver::TestServer server;
  std::unique_ptr<Vorn::Server_Handler> handler;
};

TEST_F(Loopback, EveryRecordTypeRoundTripsByteForByte) {
  const int64_t now = 1767225600;
  // The ranking payload is put together by hand, as each entry is a member record followed
  // directly by an 8-byte score; the three scores are 777, 1554 and 2331.
  std::vector<uint8_t> ranking;
  for (int i = 1; i <= 3; ++i) {
    auto m = tr::Bytes(tr::Member(i, u"Ranked", u"ABC"));
    ranking.insert(ranking.end(), m.begin(), m.end());
    int64_t score = 777 * i;
    auto* p = reinterpret_cast<const uint8_t*>(&score);
    ranking.insert(ranking.end(), p, p + 8);
  }
  // One sample payload per command code. Text outside ASCII, records in ones, twos and threes, and
  // the round with its tips make the different layouts take part.
  const std::map<uint16_t, std::vector<uint8_t>> sent = {
      {cmd::kPlayerRecord, tr::Bytes(tr::Player(1, 5, now))},
      {cmd::kCommander, tr::Bytes(tr::Commander(5, 1, u"Tester", now))},
      {cmd::kTechTable, tr::ArrayBytes(std::vector{tr::Tech(1, u"Lasers"), tr::Tech(2, u"Shields")})},
      {cmd::kBuildingTable, tr::ArrayBytes(std::vector{tr::Building(1, u"Mine"), tr::Building(2, u"Lab")})},
      {cmd::kComponentTable,
       tr::ArrayBytes(std::vector{tr::Component(1, u"Gun"), tr::Component(2, u"Gate", u"func-stargate")})},
      {cmd::kHullTable, tr::ArrayBytes(std::vector{tr::Hull(1, u"Frigate")})},
      {cmd::kRound, tr::RoundPayload(tr::Round(now - 864000), {u"Tip one", u"第二条"})},
      {cmd::kGalaxy,
       tr::ArrayBytes(std::vector{tr::StarSystem(1, u"Sol", 10, 20), tr::StarSystem(2, u"Vega", 30, 40)})},
      {cmd::kStarSystemChanged, tr::Bytes(tr::StarSystem(2, u"Vega", 31, 41))},
      {cmd::kSystemEnter, tr::Bytes(tr::StarSystem(1, u"Sol", 10, 20))},
      {cmd::kSun, tr::Bytes(tr::Sun(3, u"Sun"))},
      {cmd::kPlanet, tr::Bytes(tr::Planet(4, u"Terra", 1))},
      {cmd::kWarpGate, tr::Bytes(tr::WarpGate(6, u"Gate", now))},
      {cmd::kFleet, tr::Bytes(tr::Fleet(8, u"Fleet", 1, 2, 10))},
      {cmd::kFleetList,
       tr::ArrayBytes(std::vector{tr::Fleet(8, u"A", 1, 2, 10), tr::Fleet(9, u"B", 1, 2, 3)})},
      {cmd::kTradeOpen,
       tr::ArrayBytes(std::vector{tr::Fleet(8, u"A", 1, 2, 10), tr::Fleet(10, u"C", 2, 2, 3)})},
      {cmd::kPlanetTrust, tr::Bytes(tr::Planet(4, u"Terra", 1))},
      {cmd::kDesign, tr::Bytes(tr::Design(2, u"Arrow", 1))},
      {cmd::kNations, tr::ArrayBytes(std::vector{tr::Nation(1, u"North"), tr::Nation(2, u"South")})},
      {cmd::kOwnNation, tr::Bytes(tr::Nation(1, u"North"))},
      {cmd::kNationMembers, tr::ArrayBytes(std::vector{tr::Member(1, u"Ann"), tr::Member(2, u"Bo")})},
      {cmd::kVoteCandidates, tr::ArrayBytes(std::vector{tr::Member(3, u"Cy")})},
      {cmd::kArmies, tr::ArrayBytes(std::vector{tr::Army(1, u"Wolves", u"WLF")})},
      {cmd::kArmy, tr::Bytes(tr::Army(1, u"Wolves", u"WLF"))},
      {cmd::kArmyMembers, tr::ArrayBytes(std::vector{tr::Member(1, u"Ann", u"WLF")})},
      {cmd::kFriendList, tr::ArrayBytes(std::vector{tr::Member(2, u"Bo")})},
      {cmd::kMail, tr::Bytes(tr::Mail(2, u"Bo", u"Hello there", now))},
      {cmd::kRankingPage, ranking},
      {cmd::kOverlayNotice, tr::Bytes(tr::OverlayNotice("tester"))},
      {cmd::kJoinRequests, tr::ArrayBytes(std::vector{tr::Member(4, u"Dee")})},
  };
  // A command added to the table without a sample here makes this check fail.
  ASSERT_EQ(sent.size(), RecordCommands().size());  // every record command is covered
  Receiver receiver;
  // Every code is registered before the queue is first pumped, so no delivery can miss its
  // receiver.
  for (const auto& [code, bytes] : sent) receiver.RegisterCommand(code);
  for (const auto& [code, bytes] : sent) ASSERT_TRUE(server.Send(code, Str(bytes))) << code;
  PumpUntil([&] { return receiver.count == static_cast<int>(sent.size()); });
  // Catches a pump that ended by time-out, before the contents are compared.
  ASSERT_EQ(receiver.count, static_cast<int>(sent.size()));
  for (const auto& [code, bytes] : sent) EXPECT_EQ(receiver.got[code], Str(bytes)) << "command " << code;
}

// The server answers a request for design 7 with design 9 and then design 7. Get must not take the
// first reply for the answer: it has to go on waiting until the wanted id is stored.
TEST_F(Loopback, TheDesignCacheWaitsForTheServersAnswer) {
  server.On(cmd::kRequestDesign, [](cvn::testserver::TestServer& s, const cvn::testserver::Message& m) {
    int32_t id = 0;
    // The request payload is just the 4-byte id, copied out because a string's data need not be
    // aligned for an int32_t.
    std::memcpy(&id, m.payload.data(), 4);
    s.Send(cmd::kDesign, Str(tr::Bytes(tr::Design(id + 2, u"Other", 1))));  // another design first
    s.Send(cmd::kDesign, Str(tr::Bytes(tr::Design(id, u"Wanted", 1))));
  });
  DesignCache cache;
  // The session's reply handler: stores whatever design the reply carries.
  struct Store : Vorn::CmdDispatch {
    explicit Store(DesignCache& c) : cache(c) {}
    int OnCommand(uint16_t, ACE_Message_Block* block) override {
      ShipDesign d;
      InitFixedRecord(d);
      ReadFixedRecord(d, *block);
      cache.Store(d.id, d);
      return 0;
    }
    DesignCache& cache;
  } store(cache);
  // The store must be registered before Get is called: the channel only dispatches the reply code,
  // and it is this handler that puts the design into the cache.
  store.RegisterCommand(cmd::kDesign);
  NetRequestChannel channel(handler.get(), [] { return true; });
  cache.SetChannel(&channel);
  // No PumpUntil is needed here, since the waiting cache has the replies dispatched through the
  // channel on this same thread.
  const ShipDesign& d = cache.Get(7);
  EXPECT_EQ(d.id, 7);
  EXPECT_EQ(FieldText(d.name), u"Wanted");
  // The reply that was not asked for, 7 + 2 = 9, is kept in the cache as well.
  EXPECT_NE(cache.Find(9), nullptr);
  auto request = server.Expect(cmd::kRequestDesign);
  ASSERT_TRUE(request);
  // The length is given because the literal contains zero bytes, at which the string would
  // otherwise end after one character; the id travels with its low byte first.
  EXPECT_EQ(request->payload, std::string("\x07\0\0\0", 4));
}

// No handler is set for the commander request, so nothing ever fills the cache and only the
// time-out can end Get.
TEST_F(Loopback, ASilentServerEndsTheWaitAfterTheTimeOut) {
  // Installed before the start time is read, so that both readings below come from the same clock.
  plat::ScopedVirtualClock vc;
  CommanderCache cache;
  NetRequestChannel channel(handler.get(), [] { return true; });
  cache.SetChannel(&channel);
  const uint32_t t0 = plat::clock().millis();
  // A record with id 0 stands for the missing answer.
  EXPECT_EQ(cache.Get(42).id, 0);
  // The unsigned difference stays right even if the millisecond counter wraps between the two
  // readings.
  EXPECT_GE(plat::clock().millis() - t0, kWaitTimeoutMs);
  // The request did reach the server, so the wait ended for lack of an answer and not because
  // nothing was sent.
  EXPECT_TRUE(server.Expect(cmd::kRequestCommander));
}

}  // namespace
}  // namespace records
