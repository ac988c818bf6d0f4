// Per-account files: the stored bytes, hostile files, failed and interrupted saves, replays.
#include "client/cvn/game/session/AccountFiles.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <random>

#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/engine/util/testing/TempProgramDir.h"
#include "platform/fs/Files.h"

namespace {

// Checks the account files from three sides: exact stored bytes, damaged input built by hand, and
// saves that fail or are killed midway. Bytes, AppendInt32 and MailsFile build input without the
// encoders, so an error shared by an encoder and its decoder can't hide itself. The tests that
// touch the disk hold a temporary program folder for their whole run. The kill test forks a
// process that runs SaveForEver, and carries what one round found on disk into the next as the
// least that must still be there.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

void AppendInt32(std::vector<uint8_t>& out, int32_t v) {
  uint8_t b[4];
  std::memcpy(b, &v, 4);
  out.insert(out.end(), b, b + 4);
}

MailRecord Mail(int32_t sender, uint8_t read) {
  MailRecord m;
  // Zeroing the whole record, padding included, lets a later memcmp compare two records byte for
  // byte.
  std::memset(static_cast<void*>(&m), 0, sizeof m);
  m.read = read;
  m.senderId = sender;
  m.text[0] = u'x';
  return m;
}

// A mails file of `count` records of `size` bytes; record i starts with 1 and holds i + 1
// as its sender id, and its byte 2167 (when stored) is 0x77.
std::vector<uint8_t> MailsFile(int32_t count, int32_t size) {
  std::vector<uint8_t> out;
  AppendInt32(out, count);
  AppendInt32(out, size);
  for (int32_t i = 0; i < count; ++i) {
    std::vector<uint8_t> record(static_cast<size_t>(size), 0);
    record[0] = 1;
    std::memcpy(record.data() + 4, &(i), 4);
    int32_t id = i + 1;
    std::memcpy(record.data() + 4, &id, 4);
    // Marks the last byte of a full record, so a test can see that the record was loaded to its
    // end.
    if (size >= 2168) record[2167] = 0x77;
    out.insert(out.end(), record.begin(), record.end());
  }
  return out;
}

TEST(AccountFiles, BlacklistIsStoredAsCountThenLengthAndUnitsOfEachName) {
  // Given out of order on purpose: the set sorts "Ann" before "Bo", so the expected bytes start
  // with length 6, three units of two bytes.
  const std::set<std::u16string> names{u"Bo", u"Ann"};
  const std::vector<uint8_t> expected = Bytes({2, 0, 0, 0, 6,   0, 0,   0, 'A', 0, 'n', 0, 'n', 0,  //
                                               4, 0, 0, 0, 'B', 0, 'o', 0});
  EXPECT_EQ(EncodeBlacklist(names), expected);
  // The old entry must be gone after decoding, which shows that the set is replaced and not added
  // to.
  std::set<std::u16string> back{u"old"};
  ASSERT_TRUE(DecodeBlacklist(expected, back));
  EXPECT_EQ(back, names);
}

TEST(AccountFiles, AHostileBlacklistNeverReadsPastItsData) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool read;
    std::set<std::u16string> names;
  };
  // In the odd-length case the first name takes bytes 8 to 10, of which "A" uses two, and the next
  // length is read from byte 11. Four bytes of 0xFF read as -1.
  const std::vector<Case> cases = {
      {"no count", Bytes({2, 0}), false, {u"kept"}},
      {"count beyond the entries", Bytes({9, 0, 0, 0, 2, 0, 0, 0, 'A', 0}), true, {u"A"}},
      {"length beyond the data", Bytes({1, 0, 0, 0, 50, 0, 0, 0, 'A', 0}), true, {}},
      {"negative length", Bytes({1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 'A', 0}), true, {}},
      {"odd length", Bytes({2, 0, 0, 0, 3, 0, 0, 0, 'A', 0, 'x', 2, 0, 0, 0, 'B', 0}), true, {u"A", u"B"}},
      {"negative count", Bytes({0xFF, 0xFF, 0xFF, 0xFF}), true, {}},
      {"cut length field", Bytes({1, 0, 0, 0, 2, 0}), true, {}},
  };
  for (const Case& c : cases) {
    // Starting with an entry separates the two outcomes: a refused file leaves "kept" in place, an
    // accepted one removes it.
    std::set<std::u16string> names{u"kept"};
    EXPECT_EQ(DecodeBlacklist(c.bytes, names), c.read) << c.what;
    EXPECT_EQ(names, c.names) << c.what;
  }
}

TEST(AccountFiles, MailsKeepTheNewest200AndAdaptToTheStoredRecordSize) {
  std::vector<MailRecord> mails;
  // 250 records exceed the limit of 200 by 50, so the first one kept is record 51.
  ASSERT_TRUE(DecodeMails(MailsFile(250, 2168), mails));
  ASSERT_EQ(mails.size(), 200u);
  EXPECT_EQ(mails.front().senderId, 51);
  EXPECT_EQ(mails.back().senderId, 250);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&mails.back())[2167], 0x77);

  // A smaller record fills the start of a zero-filled one.
  ASSERT_TRUE(DecodeMails(MailsFile(3, 2000), mails));
  ASSERT_EQ(mails.size(), 3u);
  EXPECT_EQ(mails[2].senderId, 3);
  const auto* last = reinterpret_cast<const uint8_t*>(&mails[2]);
  EXPECT_TRUE(std::all_of(last + 2000, last + 2168, [](uint8_t b) { return b == 0; }));

  // A larger one is cut, and the bytes after its first 2168 are skipped.
  ASSERT_TRUE(DecodeMails(MailsFile(3, 3000), mails));
  ASSERT_EQ(mails.size(), 3u);
  // The right id in the second and third mail proves that the reader stepped by 3000 bytes and not
  // by its own record size.
  EXPECT_EQ(mails[1].senderId, 2);
  EXPECT_EQ(mails[2].senderId, 3);
}

TEST(AccountFiles, AHostileMailsFileLoadsWhatIsWholeAndNothingElse) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool read;
    size_t loaded;
  };
  std::vector<uint8_t> cut = MailsFile(3, 2168);
  // One missing byte makes the third record incomplete, so two are loaded.
  cut.resize(cut.size() - 1);
  std::vector<uint8_t> lying = MailsFile(2, 2168);
  // The count becomes 0x007F7F7F, or 8355711. Leaving out all but 200 would skip far more than the
  // two records present, so the reader accepts the file but loads nothing.
  std::memset(lying.data(), 0x7F, 3);  // a count of about 8 million
  std::vector<uint8_t> hugeSize = MailsFile(1, 2168);
  // The size becomes 0x7FFFFFFF, the largest positive int32, so it passes the sign check and must
  // be stopped by the check against the remaining data.
  hugeSize[4] = 0xFF, hugeSize[5] = 0xFF, hugeSize[6] = 0xFF, hugeSize[7] = 0x7F;
  std::vector<uint8_t> zeroSize = MailsFile(0, 2168);
  AppendInt32(zeroSize, 0);
  // 2168 is 0x0878, so clearing its two low bytes makes the stored size 0.
  zeroSize[4] = zeroSize[5] = 0;
  const std::vector<Case> cases = {
      {"header cut", Bytes({1, 0, 0, 0, 0x78}), false, 0},
      {"last record cut", cut, true, 2},
      {"count lies upward", lying, true, 0},  // the dropped records are not there
      {"record size beyond the data", hugeSize, true, 0},
      {"record size 0", zeroSize, false, 0},
      {"negative count", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x78, 8, 0, 0}), true, 0},
  };
  for (const Case& c : cases) {
    // One mail is there beforehand, so a loaded count of 0 also proves the clearing. After a
    // refusal the vector isn't compared.
    std::vector<MailRecord> mails(1);
    const bool read = DecodeMails(c.bytes, mails);
    EXPECT_EQ(read, c.read) << c.what;
    if (read) {
      EXPECT_EQ(mails.size(), c.loaded) << c.what;
    }
  }
}

TEST(AccountFiles, MailsRoundTripThroughTheFile) {
  Vorn::TempProgramDir dir;
  const std::vector<MailRecord> mails{Mail(7, 1), Mail(8, 0)};
  const std::u16string path = AccountFolder(u"tester") + u"mails.dat";
  ASSERT_TRUE(SaveFileSafely(path, EncodeMails(mails)));  // creates "cache\tester\"
  EXPECT_TRUE(std::filesystem::exists(dir.hostPath("cache/tester/mails.dat")));
  const auto bytes = ReadAccountFile(path);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 8u + 2 * 2168);
  std::vector<MailRecord> back;
  ASSERT_TRUE(DecodeMails(*bytes, back));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(std::memcmp(&back[1], &mails[1], sizeof(MailRecord)), 0);
  // Nothing was saved for this account, so the read must give no value instead of an empty buffer.
  EXPECT_FALSE(ReadAccountFile(AccountFolder(u"nobody") + u"mails.dat"));
}

TEST(AccountFiles, AFailedSaveAtAnyStepKeepsTheOldFileAndLeavesNoTemporary) {
  Vorn::TempProgramDir dir;
  const std::u16string path = AccountFolder(u"tester") + u"blacklist.dat";
  const std::vector<uint8_t> old = EncodeBlacklist({u"Ann"});
  ASSERT_TRUE(SaveFileSafely(path, old));
  const std::vector<uint8_t> next = EncodeBlacklist({u"Ann", u"Bo"});
  for (plat::files::Op op :
       {plat::files::Op::Open, plat::files::Op::Write, plat::files::Op::Flush, plat::files::Op::Rename}) {
    plat::files::FaultScope faults;
    // Armed just before the save, so that the save performs the first operation of this kind and
    // takes the failure, not the reads that follow.
    plat::files::failNth(op, 1);
    EXPECT_FALSE(SaveFileSafely(path, next)) << static_cast<int>(op);
    EXPECT_EQ(ReadAccountFile(path), old) << static_cast<int>(op);
    EXPECT_FALSE(plat::files::exists(path + u".tmp")) << static_cast<int>(op);
  }
  // The same save succeeds without a fault, so the failures above came from the injected faults
  // and left nothing behind that blocks a later save.
  ASSERT_TRUE(SaveFileSafely(path, next));
  EXPECT_EQ(ReadAccountFile(path), next);
}

// Grows both files from what they hold, saving after every step, until the process is
// killed.
// After the first round of saves it writes one byte to `ready`.
[[noreturn]] void SaveForEver(const std::u16string& blacklist, const std::u16string& mailsPath, int round,
                              int ready) {
  std::set<std::u16string> names;
  std::vector<MailRecord> mails;
  // Going on from the stored content makes the files grow from round to round; starting empty
  // would overwrite what earlier rounds saved.
  if (auto b = ReadAccountFile(blacklist)) DecodeBlacklist(*b, names);
  if (auto b = ReadAccountFile(mailsPath)) DecodeMails(*b, mails);
  for (int i = 0;; ++i) {
    // Round and step make each name new: round 3, step 0 adds "p3-0".
    names.insert(u"p" + Vorn::Utf8ToWide(std::to_string(round)) + u"-" + Vorn::Utf8ToWide(std::to_string(i)));
    SaveFileSafely(blacklist, EncodeBlacklist(names));
    // Stops at the loading limit, since beyond it the reader would drop the oldest mails and the
    // file would hold more than was loaded.
    if (mails.size() < kMaxLoadedMails) mails.push_back(Mail(round, 0));
    SaveFileSafely(mailsPath, EncodeMails(mails));
    // Sent once both files have been saved in this round. _exit skips the exit handlers that the
    // child inherited from the test process.
    if (i == 0 && ::write(ready, "r", 1) != 1) ::_exit(3);
  }
}

// A saving process is killed at a random moment, 200 times; each time the files must load
// and hold at least what they held before that process started. (The test process has no
// other threads, so the forked child may run on.)
TEST(AccountFiles, KillingTheProcessWhileItSavesNeverLosesWhatWasSaved) {
  Vorn::TempProgramDir dir;
  const std::u16string blacklist = AccountFolder(u"tester") + u"blacklist.dat";
  const std::u16string mailsPath = AccountFolder(u"tester") + u"mails.dat";
  // The fixed seed repeats the delays, though where a kill lands still depends on scheduling.
  std::mt19937 random(22);
  std::set<std::u16string> savedNames;
  size_t savedMails = 0;
  for (int round = 0; round < 200; ++round) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) SaveForEver(blacklist, mailsPath, round, ready[1]);
    char byte = 0;
    // Blocks until the child has saved both files once, so each round adds at least one name, and
    // one mail while there are fewer than 200.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ::usleep(std::uniform_int_distribution<int>(0, 40000)(random));
    ::kill(child, SIGKILL);
    int status = 0;
    // Waiting for the child's end makes sure that nobody is writing when the files are read below.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saver ended by itself: " << status;

    std::set<std::u16string> names;
    const auto b = ReadAccountFile(blacklist);
    if (!savedNames.empty()) {
      ASSERT_TRUE(b) << "round " << round;
    }
    if (b) {
      ASSERT_TRUE(DecodeBlacklist(*b, names)) << "round " << round;
      // The decoder also accepts a list that is cut short, so its result alone proves little.
      // Encoding it again and comparing the bytes shows that the file ends with a whole entry and
      // has the right count.
      ASSERT_EQ(EncodeBlacklist(names), *b) << "round " << round;  // whole entries only
      for (const auto& n : savedNames) ASSERT_TRUE(names.count(n)) << "round " << round;
    }
    std::vector<MailRecord> mails;
    const auto m = ReadAccountFile(mailsPath);
    if (savedMails) {
      ASSERT_TRUE(m) << "round " << round;
    }
    if (m) {
      ASSERT_TRUE(DecodeMails(*m, mails)) << "round " << round;
      // A partly written record would make the file longer than the loaded mails account for.
      ASSERT_EQ(m->size(), 8 + mails.size() * sizeof(MailRecord)) << "round " << round;
      ASSERT_GE(mails.size(), savedMails) << "round " << round;
    }
    // What was found now is the minimum for the next round, including saves the child finished
    // after its signal.
    savedNames = names;
    savedMails = mails.size();
  }
  // Follows from 200 rounds with at least one new name each; the mails reach their limit of 200 in
  // the same way.
  EXPECT_GE(savedNames.size(), 200u);
  EXPECT_EQ(savedMails, kMaxLoadedMails);
}

TEST(AccountFiles, AReplayIsWrittenUnderItsNameWithSeparatorsMadeUnderscores) {
  Vorn::TempProgramDir dir;
  std::vector<uint8_t> payload(60, 0);
  const char16_t name[] = u"a\\b/..";
  // Six units are copied and the rest of the field is zero, which ends the name. The two dots
  // stay, so with the extension the file is "a_b_...frp".
  std::memcpy(payload.data(), name, 6 * 2);
  const char magic[] = "KRVRP0008";
  // Ten bytes include the literal's terminating zero, so the data holds a zero in the middle and a
  // text-style write would lose the last byte.
  payload.insert(payload.end(), magic, magic + 10);
  payload.push_back(0x42);
  ASSERT_TRUE(WriteReplay(payload));  // creates "\Replays\"
  std::ifstream in(dir.hostPath("Replays/a_b_...frp"), std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(data, std::string("KRVRP0008\0\x42", 11));
  // The listing shows that exactly one replay file is in the folder and that the name didn't lead
  // out of it.
  EXPECT_EQ(plat::files::list(ReplayFolder(), u"*.frp", plat::files::ListKind::FilesOnly),
            std::vector<std::u16string>{u"a_b_...frp"});

  // One byte short of the name field.
  EXPECT_FALSE(WriteReplay(std::span<const uint8_t>(payload.data(), 59)));
  // The name ends at its first zero unit or after 30 units.
  std::vector<uint8_t> full(60, 'z');
  // The extra byte lies beyond the 60-byte field and must not reach the name, which is 30 units of
  // 0x7A7A.
  full.push_back(1);
  EXPECT_EQ(ReplayFileName(full), std::u16string(30, u'\x7A7A') + u".frp");
}

}  // namespace
