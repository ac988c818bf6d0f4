// Received commands that carry protocol records, and their reader.
#include "client/cvn/net/records/RecordMessages.h"

#include <cstring>

#include "server/engine/Protocol.h"

namespace records {
namespace {

template <typename R>
std::vector<R> ReadCount(ACE_Message_Block& b, size_t n) {
  std::vector<R> out(n);
  for (R& r : out) {
    InitFixedRecord(r);
    ReadFixedRecord(r, b);
  }
  return out;
}

template <typename R>
std::vector<R> Read(ACE_Message_Block& b, Layout layout) {
  switch (layout) {
    case Layout::One: return ReadCount<R>(b, 1);
    case Layout::Pair: return ReadCount<R>(b, 2);
    default: return ReadCount<R>(b, b.length() / sizeof(R));
  }
}

std::vector<RankingEntry> ReadRanking(ACE_Message_Block& b) {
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

const std::vector<RecordCommand>& RecordCommands() {
  static const std::vector<RecordCommand> table = {
      {61, sizeof(PlayerRecord), Layout::One},        {62, sizeof(CommanderRecord), Layout::One},
      {64, sizeof(TechRecord), Layout::Array},        {65, sizeof(BuildingRecord), Layout::Array},
      {66, sizeof(ComponentRecord), Layout::Array},   {67, sizeof(HullRecord), Layout::Array},
      {68, sizeof(RoundRecord), Layout::RoundAndTips}, {70, sizeof(StarSystemRecord), Layout::Array},
      {73, sizeof(StarSystemRecord), Layout::One},    {75, sizeof(StarSystemRecord), Layout::One},
      {77, sizeof(SunRecord), Layout::One},           {78, sizeof(PlanetRecord), Layout::One},
      {79, sizeof(WarpGateRecord), Layout::One},      {84, sizeof(FleetRecord), Layout::One},
      {87, sizeof(FleetRecord), Layout::Array},       {90, sizeof(FleetRecord), Layout::Pair},
      {93, sizeof(PlanetRecord), Layout::One},        {94, sizeof(ShipDesign), Layout::One},
      {95, sizeof(NationRecord), Layout::Array},      {96, sizeof(NationRecord), Layout::One},
      {97, sizeof(MemberRecord), Layout::Array},      {99, sizeof(MemberRecord), Layout::Array},
      {100, sizeof(ArmyRecord), Layout::Array},       {101, sizeof(ArmyRecord), Layout::One},
      {102, sizeof(MemberRecord), Layout::Array},     {103, sizeof(MemberRecord), Layout::Array},
      {106, sizeof(MailRecord), Layout::One},         {108, sizeof(MemberRecord) + 8, Layout::WithScore},
      {114, sizeof(OverlayNoticeRecord), Layout::One}, {213, sizeof(MemberRecord), Layout::Array},
  };
  return table;
}

const RecordCommand* FindRecordCommand(uint16_t code) {
  for (const RecordCommand& c : RecordCommands())
    if (c.code == code) return &c;
  return nullptr;
}

std::vector<std::u16string> ReadRoundTips(ACE_Message_Block& b) {
  std::vector<std::u16string> tips;
  while (b.length() >= 4) {
    int32_t n = 0;
    std::memcpy(&n, b.rd_ptr(), 4);
    b.rd_ptr(4);
    if (n < 0 || static_cast<size_t>(n) > b.length()) break;
    std::u16string text;
    ReadWString(b, text, static_cast<size_t>(n));
    tips.push_back(std::move(text));
  }
  return tips;
}

DecodedRecords DecodeRecords(uint16_t code, ACE_Message_Block& b) {
  const RecordCommand* c = FindRecordCommand(code);
  if (!c) return std::monostate{};
  switch (code) {
    case 61: return Read<PlayerRecord>(b, c->layout);
    case 62: return Read<CommanderRecord>(b, c->layout);
    case 64: return Read<TechRecord>(b, c->layout);
    case 65: return Read<BuildingRecord>(b, c->layout);
    case 66: return Read<ComponentRecord>(b, c->layout);
    case 67: return Read<HullRecord>(b, c->layout);
    case 68: {
      RoundMessage m;
      InitFixedRecord(m.round);
      ReadFixedRecord(m.round, b);
      m.tips = ReadRoundTips(b);
      return m;
    }
    case 70: case 73: case 75: return Read<StarSystemRecord>(b, c->layout);
    case 77: return Read<SunRecord>(b, c->layout);
    case 78: case 93: return Read<PlanetRecord>(b, c->layout);
    case 79: return Read<WarpGateRecord>(b, c->layout);
    case 84: case 87: case 90: return Read<FleetRecord>(b, c->layout);
    case 94: return Read<ShipDesign>(b, c->layout);
    case 95: case 96: return Read<NationRecord>(b, c->layout);
    case 100: case 101: return Read<ArmyRecord>(b, c->layout);
    case 106: return Read<MailRecord>(b, c->layout);
    case 108: return ReadRanking(b);
    case 114: return Read<OverlayNoticeRecord>(b, c->layout);
    default: return Read<MemberRecord>(b, c->layout);  // 97, 99, 102, 103, 213
  }
}

}  // namespace records
