// Per-account files and replay files.
#include "client/cvn/game/session/AccountFiles.h"

#include <cstring>

#include "client/cvn/engine/util/FileUtil.h"
#include "platform/fs/Files.h"

namespace {

// Turns black lists and mails into flat byte buffers and back, and moves such buffers to and from
// disk. A caller saves by passing an encoder's result to SaveFileSafely with a path under
// AccountFolder, and loads by passing what ReadAccountFile returns to the matching decoder.
// Replays take the same saving path, with the file name cut from the front of the message. The
// name field's 60 bytes hold 30 UTF-16 units.
constexpr size_t kReplayNameBytes = 60;

void PutInt32(std::vector<uint8_t>& out, int32_t v) {
  uint8_t b[4];
  std::memcpy(b, &v, 4);
  out.insert(out.end(), b, b + 4);
}

// Reads an int32 at `at` when four bytes are left.
bool GetInt32(std::span<const uint8_t> bytes, size_t at, int32_t& v) {
  // Testing `at` first keeps the unsigned subtraction from wrapping. On failure `v` is left
  // unchanged.
  if (at > bytes.size() || bytes.size() - at < 4) return false;
  std::memcpy(&v, bytes.data() + at, 4);
  return true;
}

}  // namespace

std::u16string AccountFolder(std::u16string_view account) {
  return Vorn::GetProgramDir() + u"\\cache\\" + std::u16string(account) + u"\\";
}

std::u16string ReplayFolder() {
  return Vorn::GetProgramDir() + u"\\Replays\\";
}

std::vector<uint8_t> EncodeBlacklist(const std::set<std::u16string>& names) {
  std::vector<uint8_t> out;
  PutInt32(out, static_cast<int32_t>(names.size()));
  for (const std::u16string& name : names) {
    PutInt32(out, static_cast<int32_t>(name.size() * 2));
    const auto* p = reinterpret_cast<const uint8_t*>(name.data());
    out.insert(out.end(), p, p + name.size() * 2);
  }
  return out;
}

bool DecodeBlacklist(std::span<const uint8_t> bytes, std::set<std::u16string>& names) {
  int32_t count = 0;
  if (!GetInt32(bytes, 0, count)) return false;
  names.clear();
  size_t at = 4;
  // A false count can't keep the loop running, because each pass uses up at least four bytes or
  // ends it; a negative count gives no pass.
  for (int32_t i = 0; i < count; ++i) {
    int32_t length = 0;
    if (!GetInt32(bytes, at, length) || length < 0) break;
    at += 4;
    // GetInt32 has shown that the four length bytes exist, so `at` is at most the size and the
    // subtraction can't wrap.
    if (static_cast<size_t>(length) > bytes.size() - at) break;
    std::u16string name(static_cast<size_t>(length) / 2, u'\0');
    std::memcpy(name.data(), bytes.data() + at, name.size() * 2);
    names.insert(std::move(name));
    // Steps by the stored length, not the copied one: length 3 copies one unit but moves three
    // bytes, which keeps the next entry aligned.
    at += static_cast<size_t>(length);
  }
  return true;
}

std::vector<uint8_t> EncodeMails(const std::vector<MailRecord>& mails) {
  std::vector<uint8_t> out;
  out.reserve(8 + mails.size() * sizeof(MailRecord));
  PutInt32(out, static_cast<int32_t>(mails.size()));
  PutInt32(out, static_cast<int32_t>(sizeof(MailRecord)));
  const auto* p = reinterpret_cast<const uint8_t*>(mails.data());
  out.insert(out.end(), p, p + mails.size() * sizeof(MailRecord));
  return out;
}

bool DecodeMails(std::span<const uint8_t> bytes, std::vector<MailRecord>& mails) {
  int32_t count = 0;
  int32_t size = 0;
  if (!GetInt32(bytes, 0, count) || !GetInt32(bytes, 4, size) || size <= 0) return false;
  mails.clear();
  if (count <= 0) return true;
  const size_t recordSize = static_cast<size_t>(size);
  // Records are stored oldest first, so the surplus is dropped from the front: a count of 250
  // skips 50.
  const size_t skipped = static_cast<size_t>(count) > kMaxLoadedMails ? count - kMaxLoadedMails : 0;
  const size_t data = bytes.size() - 8;
  // The dropped records must be there, as reading them would need.
  if (skipped > data / recordSize) return true;
  // The check above bounds this product by the data size, so it can't overflow and `at` starts
  // inside the buffer or at its end.
  size_t at = 8 + skipped * recordSize;
  const size_t kept = static_cast<size_t>(count) - skipped;
  const size_t used = recordSize < sizeof(MailRecord) ? recordSize : sizeof(MailRecord);
  for (size_t i = 0; i < kept; ++i) {
    if (bytes.size() - at < recordSize) break;
    MailRecord mail;
    std::memset(static_cast<void*>(&mail), 0, sizeof mail);
    std::memcpy(static_cast<void*>(&mail), bytes.data() + at, used);
    mails.push_back(mail);
    // Steps by the stored record size even when only `used` bytes were copied.
    at += recordSize;
  }
  return true;
}

bool SaveFileSafely(const std::u16string& path, std::span<const uint8_t> bytes) {
  Vorn::CreateFolderPath(Vorn::GetFolder(path));
  const std::u16string temporary = path + u".tmp";
  bool ok = false;
  {
    // The inner scope closes the file before it is moved over the target.
    std::unique_ptr<plat::File> file = plat::File::open(temporary, plat::File::Mode::CreateAlways);
    if (!file) return false;
    // Flushing comes before the replace, so the new file doesn't take the old one's place while
    // its bytes are still unflushed.
    ok = file->write(bytes.data(), bytes.size()) && file->flush();
  }
  if (ok) ok = plat::files::replace(temporary, path);
  if (!ok) plat::files::remove(temporary);
  return ok;
}

std::optional<std::vector<uint8_t>> ReadAccountFile(const std::u16string& path) {
  const int64_t size = plat::files::size(path);
  if (size < 0 || size > kMaxAccountFileBytes) return std::nullopt;
  return plat::files::readAll(path);
}

std::u16string ReplayFileName(std::span<const uint8_t> nameField) {
  std::u16string name;
  const size_t units = (nameField.size() < kReplayNameBytes ? nameField.size() : kReplayNameBytes) / 2;
  for (size_t i = 0; i < units; ++i) {
    char16_t c;
    // Copied bytewise because the field may lie at an odd address.
    std::memcpy(&c, nameField.data() + i * 2, 2);
    if (c == 0) break;
    name += (c == u'\\' || c == u'/') ? u'_' : c;
  }
  return name + u".frp";
}

bool WriteReplay(std::span<const uint8_t> payload) {
  // Exactly 60 bytes pass and write an empty replay; fewer would break the precondition of `first`
  // and `subspan`.
  if (payload.size() < kReplayNameBytes) return false;
  const std::u16string name = ReplayFileName(payload.first(kReplayNameBytes));
  return SaveFileSafely(ReplayFolder() + name, payload.subspan(kReplayNameBytes));
}
