// The package record: name scrambling, byte conversion and name checks.
#include "client/cvn/engine/package/PatchEntry.h"

#include <bit>

#include "include/common/ProtocolConstants.h"

namespace Vorn {

// Copies records between memory and file bytes with a plain memcpy, which fits the stored order
// only on a little-endian host, hence this check. The scramble functions shift each byte of the
// name in place, padding included, so one must be undone by the other before the name is read as
// text.
static_assert(std::endian::native == std::endian::little, "records are stored little-endian as in memory");

void PatchEntry::SetName(std::string_view n) {
  std::memset(name, 0, kNameSize);
  std::memcpy(name, n.data(), n.size() < kNameSize ? n.size() : kNameSize - 1);
}

PatchEntry MakeZeroEntry() {
  PatchEntry e;
  std::memset(&e, 0, sizeof e);
  return e;
}

void ScrambleName(PatchEntry& e) {
  for (char& c : e.name) c = static_cast<char>(cvn::ShiftIndexNameByte(static_cast<uint8_t>(c)));
}

void UnscrambleName(PatchEntry& e) {
  for (char& c : e.name) c = static_cast<char>(cvn::UnshiftIndexNameByte(static_cast<uint8_t>(c)));
}

PatchEntry EntryFromBytes(const uint8_t* p) {
  PatchEntry e;
  std::memcpy(&e, p, sizeof e);
  return e;
}

void EntryToBytes(const PatchEntry& e, uint8_t* p) {
  std::memcpy(p, &e, sizeof e);
}

std::string_view NameFilePart(std::string_view name) {
  size_t cut = name.rfind('\\');
  if (cut == std::string_view::npos) cut = name.rfind('/');
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

bool IsSafePackageName(std::string_view name) {
  if (name.size() < 2 || name[0] != '\\') return false;
  size_t start = 1;
  while (start <= name.size()) {
    size_t end = name.find('\\', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part) {
      // Taken as unsigned, so that code-page bytes from 0x80 up do not turn negative and count as
      // control bytes.
      auto b = static_cast<uint8_t>(c);
      if (b < 0x20 || c == '/' || c == ':') return false;
    }
    start = end + 1;
  }
  return true;
}

}  // namespace Vorn
