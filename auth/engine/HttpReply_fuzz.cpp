// Fuzz target: the body of an HTTP login reply, read the way the engine reads it: the
// body as text (2,048-byte pieces, each up to its first NUL, at most 10,239 characters),
// its "^$^"-ended fields and code, the XML part's Content, its Base64 and its deciphered
// fields, and the result text built from them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "auth/engine/AuthFields.h"
#include "auth/engine/FieldCodec.h"
#include "auth/engine/HttpLogin.h"
#include "auth/engine/TripleDes.h"
#include "platform/net/HttpGet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::HttpPieceText body(kMaxReplyText);
  body.append(data, size);
  body.finish();
  const std::string& reply = body.text();
  std::vector<std::string> fields;
  if (AnalyzeURLContent(reply, &fields) == 0) return 0;
  ReplyCode(fields[0]);
  std::vector<uint8_t> cipher;
  Base64Decode(ReplyContent(reply), &cipher);
  if (cipher.size() > 1024) cipher.resize(1024);
  TripleDes des;
  KeyFromText(des, "0066252671", TripleDes::kDecrypt);  // the reversed nonce 1767225600
  std::vector<uint8_t> plain;
  int len = des.Process(cipher.data(), cipher.size(), &plain);
  if (len > 0) {
    auto record = SplitReplyFields(plain.data(), static_cast<size_t>(len));
    auto packed = PackFields(record);
    FormatReply(packed.data(), packed.size(), 0x4510);
  }
  return 0;
}
