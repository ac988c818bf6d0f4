// Fuzz target: a reply datagram from the authentication server, read the way the engine
// reads a static-login reply: header and payload, fields, result form, the Content
// element, its Base64 and its deciphered fields.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "auth/engine/AuthFields.h"
#include "auth/engine/FieldCodec.h"
#include "auth/engine/TripleDes.h"
#include "auth/engine/UdpPacket.h"

using namespace pnxauth;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  UdpPacket packet;
  packet.Assign(data, size < 1023 ? size : 1023);
  UdpHeader header;
  uint8_t payload[UdpPacket::kBufferSize];
  size_t n = 0;
  if (packet.Extract(&header, payload, &n) != 0) return 0;
  auto fields = SplitReplyFields(payload, n);
  auto text = FormatReply(payload, n, header.msgCode);
  auto content = ExtractContent(payload, n);
  std::vector<uint8_t> cipher;
  Base64Decode(content, &cipher);
  if (cipher.size() > 1024) cipher.resize(1024);
  TripleDes des;
  KeyFromText(des, "yeKnoisseS", TripleDes::kDecrypt);
  std::vector<uint8_t> plain;
  int len = des.Process(cipher.data(), cipher.size(), &plain);
  if (len > 0) {
    auto record = SplitReplyFields(plain.data(), static_cast<size_t>(len));
    auto packed = PackFields(record);
    FormatReply(packed.data(), packed.size(), 0x4510);
  }
  (void)fields;
  (void)text;
  return 0;
}
