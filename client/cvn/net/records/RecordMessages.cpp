// Received commands that carry protocol records, and their reader.
#include "client/cvn/net/records/RecordMessages.h"

#include <cstring>

#include "include/common/CommandCodes.h"
#include "server/engine/Protocol.h"

namespace records {
namespace {

// Reads exactly n records, moving the block's read position past each. The caller chooses n,
// either fixed by the layout or derived from the bytes present.
template <typename R>
std::vector<R> ReadCount(ACE_Message_Block& b, size_t n) {
  std::vector<R> out(n);
  for (R& r : out) {
    // Initialised before reading, so that a record the payload cannot fill holds defined values.
    InitFixedRecord(r);
    ReadFixedRecord(r, b);
  }
  return out;
}

// Turns the layout into a record count. The division rounds down, so a payload of two and a half
// records gives two. Rankings and the round do not come through here, as they hold more than plain
// records.
template <typename R>
std::vector<R> Read(ACE_Message_Block& b, Layout layout) {
  switch (layout) {
    case Layout::One:
      return ReadCount<R>(b, 1);
    case Layout::Pair:
      return ReadCount<R>(b, 2);
    default:
      return ReadCount<R>(b, b.length() / sizeof(R));
  }
}

std::vector<RankingEntry> ReadRanking(ACE_Message_Block& b) {
  // The entry size is the sum of the wire parts and not sizeof(RankingEntry), which may include
  // padding and would then give a wrong count.
  constexpr size_t kEntry = sizeof(MemberRecord) + 8;
  std::vector<RankingEntry> out(b.length() / kEntry);
  for (RankingEntry& e : out) {
    InitFixedRecord(e.member);
    ReadFixedRecord(e.member, b);
    e.value = 0;
    ReadBytes(b, &e.value, 8);
  }
  return out;
}

}  // namespace

// The single source for which codes carry records and how many. DecodeRecords takes the layout
// from it, and the loopback test compares its size with the number of samples. It is built on
// first use and never changed, so pointers into it stay valid.
const std::vector<RecordCommand>& RecordCommands() {
  static const std::vector<RecordCommand> table = {
      {cmd::kPlayerRecord, sizeof(PlayerRecord), Layout::One},
      {cmd::kCommander, sizeof(CommanderRecord), Layout::One},
      {cmd::kTechTable, sizeof(TechRecord), Layout::Array},
      {cmd::kBuildingTable, sizeof(BuildingRecord), Layout::Array},
      {cmd::kComponentTable, sizeof(ComponentRecord), Layout::Array},
      {cmd::kHullTable, sizeof(HullRecord), Layout::Array},
      {cmd::kRound, sizeof(RoundRecord), Layout::RoundAndTips},
      {cmd::kGalaxy, sizeof(StarSystemRecord), Layout::Array},
      {cmd::kStarSystemChanged, sizeof(StarSystemRecord), Layout::One},
      {cmd::kSystemEnter, sizeof(StarSystemRecord), Layout::One},
      {cmd::kSun, sizeof(SunRecord), Layout::One},
      {cmd::kPlanet, sizeof(PlanetRecord), Layout::One},
      {cmd::kWarpGate, sizeof(WarpGateRecord), Layout::One},
      {cmd::kFleet, sizeof(FleetRecord), Layout::One},
      {cmd::kFleetList, sizeof(FleetRecord), Layout::Array},
      {cmd::kTradeOpen, sizeof(FleetRecord), Layout::Pair},
      {cmd::kPlanetTrust, sizeof(PlanetRecord), Layout::One},
      {cmd::kDesign, sizeof(ShipDesign), Layout::One},
      {cmd::kNations, sizeof(NationRecord), Layout::Array},
      {cmd::kOwnNation, sizeof(NationRecord), Layout::One},
      {cmd::kNationMembers, sizeof(MemberRecord), Layout::Array},
      {cmd::kVoteCandidates, sizeof(MemberRecord), Layout::Array},
      {cmd::kArmies, sizeof(ArmyRecord), Layout::Array},
      {cmd::kArmy, sizeof(ArmyRecord), Layout::One},
      {cmd::kArmyMembers, sizeof(MemberRecord), Layout::Array},
      {cmd::kFriendList, sizeof(MemberRecord), Layout::Array},
      {cmd::kMail, sizeof(MailRecord), Layout::One},
      {cmd::kRankingPage, sizeof(MemberRecord) + 8, Layout::WithScore},
      {cmd::kOverlayNotice, sizeof(OverlayNoticeRecord), Layout::One},
      {cmd::kJoinRequests, sizeof(MemberRecord), Layout::Array},
  };
  return table;
}

// Searches the table from the front; nullptr means that the code carries no records.
const RecordCommand* FindRecordCommand(uint16_t code) {
  for (const RecordCommand& c : RecordCommands())
    if (c.code == code) return &c;
  return nullptr;
}

std::vector<std::u16string> ReadRoundTips(ACE_Message_Block& b) {
  std::vector<std::u16string> tips;
  // Fewer than four bytes cannot hold another length, so such a tail ends the list without an
  // error.
  while (b.length() >= 4) {
    int32_t n = 0;
    // Copied bytewise, because an earlier tip of odd byte length can leave the read position
    // unaligned.
    std::memcpy(&n, b.rd_ptr(), 4);
    b.rd_ptr(4);
    // The prefix is already consumed, so n is compared with the bytes that really follow it: with
    // 10 bytes left, a length of 14 ends the list and the tips read so far are returned. A length
    // of 0 passes and adds an entry.
    if (n < 0 || static_cast<size_t>(n) > b.length()) break;
    std::u16string text;
    ReadWString(b, text, static_cast<size_t>(n));
    tips.push_back(std::move(text));
  }
  return tips;
}

// The table decides whether and in what layout a code is read, the switch decides the record type.
// A new command therefore needs a row in the table and, unless it carries members, a case here: a
// listed code without a case is read as MemberRecord. Reading consumes the block.
DecodedRecords DecodeRecords(uint16_t code, ACE_Message_Block& b) {
  const RecordCommand* c = FindRecordCommand(code);
  if (!c) return std::monostate{};
  switch (code) {
    case cmd::kPlayerRecord:
      return Read<PlayerRecord>(b, c->layout);
    case cmd::kCommander:
      return Read<CommanderRecord>(b, c->layout);
    case cmd::kTechTable:
      return Read<TechRecord>(b, c->layout);
    case cmd::kBuildingTable:
      return Read<BuildingRecord>(b, c->layout);
    case cmd::kComponentTable:
      return Read<ComponentRecord>(b, c->layout);
    case cmd::kHullTable:
      return Read<HullRecord>(b, c->layout);
    case cmd::kRound: {
      RoundMessage m;
      InitFixedRecord(m.round);
      // Must come before the tips, since it leaves the read position at the first tip's length.
      ReadFixedRecord(m.round, b);
      m.tips = ReadRoundTips(b);
      return m;
    }
    // Codes with the same record share a case although some carry one and others an array; the
    // layout from the table tells them apart.
    case cmd::kGalaxy:
    case cmd::kStarSystemChanged:
    case cmd::kSystemEnter:
      return Read<StarSystemRecord>(b, c->layout);
    case cmd::kSun:
      return Read<SunRecord>(b, c->layout);
    case cmd::kPlanet:
    case cmd::kPlanetTrust:
      return Read<PlanetRecord>(b, c->layout);
    case cmd::kWarpGate:
      return Read<WarpGateRecord>(b, c->layout);
    case cmd::kFleet:
    case cmd::kFleetList:
    case cmd::kTradeOpen:
      return Read<FleetRecord>(b, c->layout);
    case cmd::kDesign:
      return Read<ShipDesign>(b, c->layout);
    case cmd::kNations:
    case cmd::kOwnNation:
      return Read<NationRecord>(b, c->layout);
    case cmd::kArmies:
    case cmd::kArmy:
      return Read<ArmyRecord>(b, c->layout);
    case cmd::kMail:
      return Read<MailRecord>(b, c->layout);
    case cmd::kRankingPage:
      return ReadRanking(b);
    case cmd::kOverlayNotice:
      return Read<OverlayNoticeRecord>(b, c->layout);
    default:
      return Read<MemberRecord>(b, c->layout);  // the member lists
  }
}

}  // namespace records
