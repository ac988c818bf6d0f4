// The protocol unit: byte and text helpers, message builders and the check reporter.
#include "server/engine/Protocol.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "platform/fs/Files.h"

namespace {
// The file the reports go to, in the current folder.
constexpr char16_t kErrorLogName[] = u".\\error.log";
}  // namespace

bool ReportProtocolAssert(const char* check, const char* file, int line) {
  time_t now = ::time(nullptr);
  struct tm local {};
  ::localtime_r(&now, &local);
  char stamp[16];
  std::strftime(stamp, sizeof stamp, "%H:%M:%S ", &local);
  std::string entry = stamp;
  entry += check;
  entry += ", file:";
  entry += file;
  entry += ", line:";
  entry += std::to_string(line);
  entry += '\n';
  // One write per entry on a file opened for appending, so lines from the reactor thread
  // and the main thread never interleave. A file that cannot be opened is skipped.
  if (auto log = plat::File::open(kErrorLogName, plat::File::Mode::Append))
    log->write(entry.data(), entry.size());
  // The client is a windowed program without a console: nothing is shown and nothing waits
  // for a key.
  return true;
}

bool WriteBytes(ACE_Message_Block& left, const void* bytes, size_t len) {
  if (!(left.space() >= len)) {
    ReportProtocolAssert("left.space() >= len", __FILE__, __LINE__);
    return true;
  }
  if (len) std::memcpy(left.wr_ptr(), bytes, len);
  left.wr_ptr(len);
  return true;
}

bool WriteString(ACE_Message_Block& left, const std::string& text, size_t len) {
  if (!(left.space() >= len)) {
    ReportProtocolAssert("left.space() >= len", __FILE__, __LINE__);
    return true;
  }
  // The storage holds the characters and one terminating zero; anything asked beyond that
  // is written as zeros rather than read from outside the string.
  size_t have = std::min(len, text.size() + 1);
  std::memcpy(left.wr_ptr(), text.c_str(), have);
  std::memset(left.wr_ptr() + have, 0, len - have);
  left.wr_ptr(len);
  return true;
}

bool WriteWString(ACE_Message_Block& left, const std::u16string& text, size_t chars) {
  size_t wchar_len2 = chars * 2;
  if (!(left.space() >= wchar_len2)) {
    ReportProtocolAssert("left.space() >= wchar_len2", __FILE__, __LINE__);
    return true;
  }
  size_t have = std::min(chars, text.size()) * 2;
  if (have) std::memcpy(left.wr_ptr(), text.data(), have);
  std::memset(left.wr_ptr() + have, 0, wchar_len2 - have);
  left.wr_ptr(wchar_len2);
  return true;
}

bool ReadBytes(ACE_Message_Block& left, void* buffer, size_t len) {
  if (!(left.length() >= len)) {
    ReportProtocolAssert("left.length() >= len", __FILE__, __LINE__);
    return true;
  }
  if (len) std::memcpy(buffer, left.rd_ptr(), len);
  left.rd_ptr(len);
  return true;
}

bool ReadString(ACE_Message_Block& left, std::string& text, size_t len) {
  if (!(left.length() >= len)) {
    ReportProtocolAssert("left.length() >= len", __FILE__, __LINE__);
    return true;
  }
  const char* start = left.rd_ptr();
  text.assign(start, std::find(start, start + len, '\0'));
  left.rd_ptr(len);
  return true;
}

bool ReadWString(ACE_Message_Block& left, std::u16string& text, size_t len) {
  size_t wchar_len = len;
  if (!(left.length() >= wchar_len)) {
    ReportProtocolAssert("left.length() >= wchar_len", __FILE__, __LINE__);
    return true;
  }
  size_t units = len / 2;
  text.resize(units);
  if (units) std::memcpy(text.data(), left.rd_ptr(), units * 2);
  size_t zero = text.find(u'\0');
  if (zero != std::u16string::npos) text.resize(zero);
  left.rd_ptr(len);
  return true;
}

ACE_Message_Block* MakeMessageBlock(uint16_t command, uint16_t length) {
  auto* block = new ACE_Message_Block(size_t{length} + sizeof(MessageHeader));
  MessageHeader header;
  InitFixedRecord(header);
  header.command = command;
  header.length = length;
  WriteFixedRecord(*block, header);
  return block;
}

ACE_Message_Block* MakeWStringMessage(uint16_t command, const std::u16string& text) {
  // The header cannot express more than 65,535 payload bytes: a longer text is cut.
  size_t chars = std::min<size_t>(text.size(), 0xFFFF / 2);
  ACE_Message_Block* block = MakeMessageBlock(command, static_cast<uint16_t>(chars * 2));
  WriteWString(*block, text, chars);
  return block;
}

void CopyWStringToFixedField(char16_t (&field)[11], const std::u16string& text) {
  size_t chars = std::min<size_t>(text.size(), 11);
  std::memset(field, 0, sizeof field);
  if (chars) std::memcpy(field, text.data(), chars * 2);
}
