// The shared protocol header: the two message headers, the 16-byte time stamp and the
// fixed-record family (zero-fill, copy, write whole, read whole) over ACE message blocks.
#pragma once

#include <ace/Message_Block.h>
#include <ace/Time_Value.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#pragma pack(push, 1)

// Header of every message from client to server: command, then payload length.
struct MessageHeader {
  uint16_t command;
  uint16_t length;
};
static_assert(sizeof(MessageHeader) == 4);

// Header of every message from server to client. The second field is not interpreted.
struct ServerMessageHeader {
  uint16_t command;
  uint16_t unused;
  uint32_t length;
};
static_assert(sizeof(ServerMessageHeader) == 8);

// Time stamp inside records, in the server's clock.
struct NetTime {
  int64_t seconds;  // since 1970-01-01 00:00:00 UTC
  int32_t microseconds;
  uint8_t reserved[4];  // not interpreted; zero in every stamp the client builds

  ACE_Time_Value ToTimeValue() const {
    return ACE_Time_Value(static_cast<time_t>(seconds), static_cast<suseconds_t>(microseconds));
  }
  void SetFromTimeValue(const ACE_Time_Value& tv) {
    std::memset(this, 0, sizeof(*this));
    seconds = tv.sec();
    microseconds = static_cast<int32_t>(tv.usec());
  }
};
static_assert(sizeof(NetTime) == 16);

#pragma pack(pop)

// Appends "HH:MM:SS <check>, file:<file>, line:<line>" to ".\error.log". Returns true.
// Defined in the protocol unit (server/engine/MessageBlock.cpp).
bool ReportProtocolAssert(const char* check, const char* file, int line);

// A protocol record: plain bytes, no pointers, copyable as a whole.
template <typename R>
concept FixedRecord = std::is_trivially_copyable_v<R> && !std::is_pointer_v<R>;

template <FixedRecord R>
inline void InitFixedRecord(R& record) {
  std::memset(static_cast<void*>(&record), 0, sizeof(R));
}

template <FixedRecord R>
inline void CopyFixedRecord(R& record, const R& source) {
  std::memcpy(static_cast<void*>(&record), static_cast<const void*>(&source), sizeof(R));
}

// Copies the record to the write position. Without space it is reported and nothing is written.
template <FixedRecord R>
inline bool WriteFixedRecord(ACE_Message_Block& left, const R& record) {
  if (!(left.space() >= sizeof(R))) {
    ReportProtocolAssert("left.space() >= sizeof(R)", __FILE__, __LINE__);
    return true;
  }
  std::memcpy(left.wr_ptr(), static_cast<const void*>(&record), sizeof(R));
  left.wr_ptr(sizeof(R));
  return true;
}

// Copies the record from the read position. Without data it is reported and the record
// keeps its contents.
template <FixedRecord R>
inline bool ReadFixedRecord(R& record, ACE_Message_Block& right) {
  if (!(right.length() >= sizeof(R))) {
    ReportProtocolAssert("right.length() >= sizeof(R)", __FILE__, __LINE__);
    return true;
  }
  std::memcpy(static_cast<void*>(&record), right.rd_ptr(), sizeof(R));
  right.rd_ptr(sizeof(R));
  return true;
}
