// Fuzz target: received record messages. The first two bytes choose the command code (as
// an index into the table of record commands); the rest is the payload.
#include <ace/Message_Block.h>

#include <cstdint>
#include <cstring>

#include "client/cvn/net/records/RecordMessages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const auto& table = records::RecordCommands();
  uint16_t code = table[(data[0] | data[1] << 8) % table.size()].code;
  ACE_Message_Block mb(size - 2 + 1);
  std::memcpy(mb.wr_ptr(), data + 2, size - 2);
  mb.wr_ptr(size - 2);
  records::DecodeRecords(code, mb);
  return 0;
}
