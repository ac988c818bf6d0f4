// Which record each received command carries, and a reader that takes a received payload
// apart into its records without ever reading past it. The session's handlers and the
// tests read through it.
#pragma once

#include <ace/Message_Block.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "include/common/CommanderRecords.h"
#include "include/common/PlayerRecords.h"
#include "include/common/RoundRecords.h"
#include "include/common/SocialRecords.h"
#include "include/common/WorldRecords.h"

namespace records {

// How a command's payload holds its records.
enum class Layout {
  One,          // exactly one record
  Array,        // payload length / size records, a shorter tail ignored
  Pair,         // two records (a trade's two fleets)
  WithScore,    // repeated {record, 8-byte value} to the end of the payload
  RoundAndTips  // one RoundRecord, then repeated {i32 byte length n, n bytes of UTF-16}
};

struct RecordCommand {
  uint16_t code;
  uint32_t recordSize;
  Layout layout;
};

// The table of every received command that carries protocol records.
const std::vector<RecordCommand>& RecordCommands();
const RecordCommand* FindRecordCommand(uint16_t code);

// A ranking entry of command 108.
struct RankingEntry {
  MemberRecord member;
  int64_t value;
};

// The round record with its tips.
struct RoundMessage {
  RoundRecord round;
  std::vector<std::u16string> tips;
};

using DecodedRecords =
    std::variant<std::monostate, std::vector<PlayerRecord>, std::vector<CommanderRecord>,
                 std::vector<TechRecord>, std::vector<BuildingRecord>, std::vector<ComponentRecord>,
                 std::vector<HullRecord>, RoundMessage, std::vector<StarSystemRecord>, std::vector<SunRecord>,
                 std::vector<PlanetRecord>, std::vector<WarpGateRecord>, std::vector<FleetRecord>,
                 std::vector<ShipDesign>, std::vector<NationRecord>, std::vector<MemberRecord>,
                 std::vector<ArmyRecord>, std::vector<MailRecord>, std::vector<RankingEntry>,
                 std::vector<OverlayNoticeRecord>>;

// Reads the records of a received message whose read position is at the first payload
// byte. A payload shorter than one record yields one zero-filled record for the "One" and
// "Pair" layouts, after the shortfall is reported to ".\error.log" by the record reader.
// Codes without records yield std::monostate.
DecodedRecords DecodeRecords(uint16_t code, ACE_Message_Block& payload);

// Reads the round tips that follow a RoundRecord: {i32 byte length n, n bytes of UTF-16}
// until the payload ends. A length that is negative or runs past the payload ends the
// list.
std::vector<std::u16string> ReadRoundTips(ACE_Message_Block& payload);

}  // namespace records
