// The files the client keeps per account in "\cache\<account>\" (the black list, the
// received mails and the help and quest flags of "cache.ini") and the battle replays under
// "\Replays\". Saving writes a temporary file beside the target, flushes it and puts it in
// the target's place in one step, so a crash leaves the old or the new file, never half of
// one. The readers take the file's bytes as outside input: every length is checked against
// what is left.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "include/common/SocialRecords.h"

// At most this many mails are loaded, the newest ones.
inline constexpr size_t kMaxLoadedMails = 200;
// Files larger than this are not read (a black list or mail file this size is no file the
// client wrote in a real session).
inline constexpr int64_t kMaxAccountFileBytes = 64 << 20;

// Program folder + "\cache\" + account + "\".
std::u16string AccountFolder(std::u16string_view account);
// Program folder + "\Replays\".
std::u16string ReplayFolder();

// The file of a black list: int32 count, then per name its byte length and its UTF-16
// units, in the set's order.
std::vector<uint8_t> EncodeBlacklist(const std::set<std::u16string>& names);
// Reads a black list. False (and `names` untouched) when not even the count is there.
// Otherwise `names` is cleared and receives every whole entry; an entry whose length is
// negative or runs past the data ends the list, an odd length loses its last byte.
bool DecodeBlacklist(std::span<const uint8_t> bytes, std::set<std::u16string>& names);

// The file of the mails: int32 count, int32 record size (2168), the records oldest first.
std::vector<uint8_t> EncodeMails(const std::vector<MailRecord>& mails);
// Reads the newest kMaxLoadedMails mails into `mails` (emptied first). A smaller stored
// record fills the start of a zero-filled one, a larger one is cut; a record cut short by
// the end of the data ends the list. False when the header is missing or the record size
// is not positive.
bool DecodeMails(std::span<const uint8_t> bytes, std::vector<MailRecord>& mails);

// Writes `bytes` to `path` through a temporary file that replaces it; false when any step
// fails (the old file then stays as it was). Creates the missing folders of the path.
bool SaveFileSafely(const std::u16string& path, std::span<const uint8_t> bytes);
// The whole file, or nothing when it is missing, unreadable or larger than
// kMaxAccountFileBytes.
std::optional<std::vector<uint8_t>> ReadAccountFile(const std::u16string& path);

// The file name of a replay from the 60-byte name field of its message: the UTF-16 text
// up to its first zero, with "\" and "/" made "_" so that the name stays inside the replay
// folder, and ".frp" appended.
std::u16string ReplayFileName(std::span<const uint8_t> nameField);
// Writes the replay data of a replay message (60-byte name, then the data) to
// "\Replays\<name>.frp"; false when the payload is shorter than the name field or the
// file cannot be written.
bool WriteReplay(std::span<const uint8_t> payload);
