// Composing and reading login datagrams.
#include "auth/engine/UdpPacket.h"

#include <atomic>
#include <cstring>

namespace pnxauth {

namespace {

// Builds and reads datagrams in one fixed buffer, with header fields in big-endian order at fixed
// offsets. Compose takes a number from the shared atomic counter, while Assign stores received
// bytes that Extract then checks and splits.
std::atomic<uint32_t> g_sequence{10000};

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, static_cast<uint16_t>(v >> 16));
  Put16(p + 2, static_cast<uint16_t>(v));
}
uint16_t Get16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
uint32_t Get32(const uint8_t* p) {
  // The cast comes before the shift so that a high half of 0x8000 or more does not shift into the
  // sign bit of an int.
  return static_cast<uint32_t>(Get16(p)) << 16 | Get16(p + 2);
}

}  // namespace

uint32_t UdpPacket::NextSequence() {
  // Returns the incremented value in one atomic step, so concurrent callers get different numbers.
  return ++g_sequence;
}

UdpHeader UdpPacket::DecodeHeader(const uint8_t* b) {
  UdpHeader h;
  h.length = Get32(b);
  h.msgCode = Get16(b + 4);
  h.sequence = Get32(b + 6);
  h.reserved1 = Get16(b + 10);
  h.fixed1 = Get16(b + 12);
  h.fixed2 = Get16(b + 14);
  h.reserved2 = Get16(b + 16);
  h.fixed3 = Get16(b + 18);
  return h;
}

void UdpPacket::EncodeHeader(const UdpHeader& h, uint8_t* b) {
  Put32(b, h.length);
  Put16(b + 4, h.msgCode);
  Put32(b + 6, h.sequence);
  Put16(b + 10, h.reserved1);
  Put16(b + 12, h.fixed1);
  Put16(b + 14, h.fixed2);
  Put16(b + 16, h.reserved2);
  Put16(b + 18, h.fixed3);
}

void UdpPacket::Clear() {
  std::memset(buf_, 0, sizeof buf_);
  len_ = 0;
}

int UdpPacket::Compose(const UdpHeader& tmpl, const uint8_t* payload, size_t payloadLength) {
  if (payloadLength > kMaxPayload || (!payload && payloadLength > 0)) return 1;
  // Clearing comes before the copy, so the payload must not point into this packet's own buffer.
  Clear();
  if (payloadLength) std::memcpy(buf_ + kHeaderSize, payload, payloadLength);
  len_ = payloadLength + kHeaderSize;
  UdpHeader h;
  // The length leaves out its own four bytes: 10 payload bytes give 26 in a 30-byte datagram.
  h.length = static_cast<uint32_t>(payloadLength + 16);
  h.msgCode = tmpl.msgCode;
  h.sequence = NextSequence();
  h.fixed1 = 1;
  h.fixed2 = 0;
  h.fixed3 = 1;
  EncodeHeader(h, buf_);
  return 0;
}

void UdpPacket::Assign(const uint8_t* bytes, size_t count) {
  Clear();
  len_ = count < kBufferSize ? count : kBufferSize;
  if (len_) std::memcpy(buf_, bytes, len_);
}

int UdpPacket::Extract(UdpHeader* header, uint8_t* payload, size_t* payloadLength) const {
  if (len_ < kHeaderSize) return 1;
  UdpHeader h = DecodeHeader(buf_);
  if (header) *header = h;
  // Widened to 64 bits because 0xFFFFFFFF + 4 would wrap to 3 and pass. The header has already
  // been handed out when this refuses.
  if (static_cast<uint64_t>(h.length) + 4 >= kBufferSize) return 1;
  if (!payload) return 0;
  // The payload size comes from the stored byte count, not the length field; a full buffer gives
  // 2028 bytes plus the NUL.
  size_t n = len_ - kHeaderSize;
  std::memcpy(payload, buf_ + kHeaderSize, n);
  payload[n] = 0;
  if (payloadLength) *payloadLength = n;
  return 0;
}

}  // namespace pnxauth
