// The datagram of the login exchanges: a 20-byte big-endian header and up to 2,027
// bytes of payload in a 2,048-byte buffer, and the process-wide sequence counter.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pnxauth {

// Header fields in host byte order.
struct UdpHeader {
  uint32_t length = 0;  // payload length + 16
  uint16_t msgCode = 0;
  uint32_t sequence = 0;
  uint16_t reserved1 = 0;
  uint16_t fixed1 = 0;  // 1 in requests
  uint16_t fixed2 = 0;  // 0 in requests
  uint16_t reserved2 = 0;
  uint16_t fixed3 = 0;  // 1 in requests
};

class UdpPacket {
 public:
  static constexpr size_t kBufferSize = 2048;
  static constexpr size_t kHeaderSize = 20;
  static constexpr size_t kMaxPayload = 2027;

  // Zeroes the buffer and its length.
  void Clear();
  // Builds a request: the template's message code, the next sequence value and the fixed
  // words; 1 (nothing built) when the payload is longer than 2,027 bytes, else 0.
  int Compose(const UdpHeader& header, const uint8_t* payload, size_t payloadLength);
  // Takes received bytes as they came off the wire (at most the buffer size).
  void Assign(const uint8_t* bytes, size_t count);
  // Reads the header (and, with a destination, the payload followed by a NUL; the
  // destination holds at least kBufferSize bytes). 1 when the packet is shorter than the
  // header or its length field plus 4 reaches 2,048, else 0.
  int Extract(UdpHeader* header, uint8_t* payload, size_t* payloadLength) const;

  const uint8_t* data() const { return buf_; }
  size_t size() const { return len_; }

  // Reads a header from 20 wire bytes (big-endian).
  static UdpHeader DecodeHeader(const uint8_t* bytes);
  // Writes a header as 20 wire bytes (big-endian).
  static void EncodeHeader(const UdpHeader& h, uint8_t* bytes);
  // The next value of the process-wide sequence counter (the first is 10001).
  static uint32_t NextSequence();

 private:
  uint8_t buf_[kBufferSize] = {};
  size_t len_ = 0;
};

}  // namespace pnxauth
