// Tests of the package file system on real files: mounting, the index, reads, patch
// archives, deletion marks and compaction.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "client/cvn/engine/package/testing/TempFolder.h"
#include "client/cvn/engine/package/zPak.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/testing/TempProgramDir.h"
#include "include/common/ProtocolConstants.h"
#include "platform/core/Process.h"
#include "platform/fs/Files.h"
#include "platform/shell/Shell.h"
#include "tools/mkdata/MkData.h"

namespace Vorn {
namespace {

// One program folder for the whole test program: it holds the log, the language table
// and the loose skin files.
class ProgramFolder : public ::testing::Environment {
 public:
  // Runs before the first test. The language file has to be written before Load reads it, and its
  // three texts are the ones the tests below expect in the text and caption of the error boxes.
  void SetUp() override {
    dir_ = std::make_unique<TempProgramDir>();
    dir_->write("Lng/ENG.ini",
                "[lng]\r\nFileSysErTtl01=Package error\r\nFileSysErMsg02=Missing data file:\r\n"
                "FileSysErTtl02=Data file\r\n");
    GetLanguageTable().Load(u"ENG");
  }
  // Releases the folder once the last test has finished instead of during static destruction.
  // Dir() dereferences this pointer, so it may be used only between SetUp and TearDown.
  void TearDown() override { dir_.reset(); }
  static const TempProgramDir& Dir() { return *dir_; }

 private:
  static inline std::unique_ptr<TempProgramDir> dir_;
};
// Registered during static initialisation, before the tests are run. googletest takes ownership of
// the object, so nothing here deletes it; the variable exists only to make the call happen.
[[maybe_unused]] auto* const kProgramFolder = ::testing::AddGlobalTestEnvironment(new ProgramFolder);

// What the log gained while an object lives.
class LogWatch {
 public:
  // Remembers the length of the log at construction, and Added() returns what lies behind that
  // point. This relies on the log only growing: substr throws when the log has become shorter than
  // start_.
  LogWatch() : start_(ProgramFolder::Dir().read("Log.htm").size()) {}
  std::string Added() const { return ProgramFolder::Dir().read("Log.htm").substr(start_); }

 private:
  size_t start_;
};

using testing::Bytes;
using testing::TempFolder;

// Index bytes: the magic, then each record with its name scrambled.
ByteBuffer IndexBytes(const std::vector<PatchEntry>& records) {
  // The magic takes 4 bytes and a record 296, so record i starts at 4 + 296 * i. The offsets used
  // throughout the tests follow from this.
  ByteBuffer out = Bytes("DPI0");
  for (const PatchEntry& r : records) {
    ByteBuffer b = mkdata::ScrambledRecordBytes(r);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

// Makes a record for the half-open range [start, end) of the data file. It is built from empty
// content and then given its offsets, so its digest does not describe the bytes in that range;
// tests using it depend on ranges and flags only.
PatchEntry Record(const std::string& name, int64_t start, int64_t end, uint8_t deleted = 0) {
  PatchEntry e = mkdata::MakeRecord(name, {});
  e.dataStart = start;
  e.dataEnd = end;
  e.deleted = deleted;
  return e;
}

class PakTest : public ::testing::Test {
 protected:
  // Reads a name that must be found.
  ByteBuffer Get(zPak& pak, const std::string& name) {
    // ExitTrap turns the end of the process into an ExitCalled exception. EXPECT_NO_THROW catches
    // it, so a file that is not found fails this one test, with its name in the message, and does
    // not stop the test program.
    ByteBuffer out;
    plat::ExitTrap trap;
    EXPECT_NO_THROW(EXPECT_TRUE(pak.GetFileAsStream(name, out))) << name;
    return out;
  }
  // Reading a name that is nowhere ends the process with code 0.
  // Reading a name that is nowhere ends the process with code 0 after the red log line
  // and the error box.
  void ExpectFatal(zPak& pak, const std::string& name) {
    // The log position is taken and old boxes are dropped before the read, so that the checks
    // below see only what this read produced. Coming back from GetFileAsStream at all is a
    // failure, whatever it returns.
    ByteBuffer out;
    plat::ExitTrap trap;
    LogWatch log;
    plat::clearMessageBoxes();
    try {
      pak.GetFileAsStream(name, out);
      ADD_FAILURE() << name << " was delivered";
    } catch (const plat::ExitCalled& e) {
      EXPECT_EQ(e.code, 0);
    }
    // The font tag is part of the expected text, so the check covers the red colour as well as the
    // message and the name.
    EXPECT_NE(log.Added().find(
                  "<font face=\"Arial\" size=\"2\" color=\"#FF0000\">\n<li>GetFileAsStream，但没找到文件：" +
                  name + "\n"),
              std::string::npos)
        << log.Added();
    // Exactly one box may appear. Its text is the FileSysErMsg02 entry followed directly by the
    // file name, and its caption is the FileSysErTtl02 entry, both from the language file written
    // in ProgramFolder::SetUp.
    auto boxes = plat::takeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Missing data file:" + plat::utf8ToUtf16(name));
    EXPECT_EQ(boxes[0].caption, u"Data file");
  }
  // A package holding the files, written by the data tool.
  void MakePackage(const std::vector<mkdata::PackageFile>& files) {
    // A failed ASSERT leaves only this helper; the calling test is marked as failed but goes on.
    ASSERT_TRUE(mkdata::WritePackage(dir.Host("cvn"), files));
  }
  // Reads one byte of the index from disk, not from the mounted package. The deletion flag is byte
  // 253 of a record, so the flag of record 1 is at 4 + 296 + 253 = 553. at() throws on an offset
  // beyond the file, so an index that is too short fails the test.
  uint8_t IndexByte(int64_t at) { return dir.Read("cvn.idx").at(static_cast<size_t>(at)); }

  TempFolder dir;
};

TEST_F(PakTest, MissingIndexCreatesAnEmptyPair) {
  zPak pak;
  ASSERT_TRUE(pak.Open(dir.Win("cvn")));
  // An empty pair consists of the two 4-byte magics alone; records and contents begin at offset 4
  // in both files.
  EXPECT_EQ(dir.Read("cvn.dat"), Bytes("DSP0"));
  EXPECT_EQ(dir.Read("cvn.idx"), Bytes("DPI0"));
  EXPECT_TRUE(pak.ListFiles().empty());
  EXPECT_TRUE(pak.IsMounted());
}

// A pair that cannot be the package starts empty; what it held is kept aside under free
// names, which the log tells, so nothing is lost. (A missing data file leaves nothing to
// keep: its index goes.)
TEST_F(PakTest, MissingDataOrWrongMagicStartsAnEmptyPackageAndKeepsTheOldPair) {
  // The order of the cases matters. They share one folder, so each kept pair takes the next free
  // name: ".old", then ".old1", and so on. The case without a kept pair has to come first, because
  // it checks that "cvn.idx.old" does not exist.
  struct Case {
    const char* what;
    bool writeData;
    const char* dataMagic;
    const char* indexMagic;
    const char* asideTail;  // where the old pair goes
  } cases[] = {
      {"missing data", false, "", "DPI0", nullptr},
      {"wrong data magic", true, "DSPX", "DPI0", ".old"},
      {"wrong index magic", true, "DSP0", "dpi0", ".old1"},
      {"short data file", true, "DS", "DPI0", ".old2"},
      {"index shorter than its magic", true, "DSP0", "DP", ".old3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ByteBuffer index = Bytes(c.indexMagic);
    // A magic of full length gets one record behind it, so that the index has something to lose.
    // The first 4 bytes of rec are skipped because they are the correct magic, which would
    // otherwise follow the one under test. The 2-byte "DP" stays alone, which makes the file
    // shorter than a magic.
    if (index.size() == 4) {
      ByteBuffer rec = IndexBytes({Record("\\a", 4, 5)});
      index.insert(index.end(), rec.begin() + 4, rec.end());
    }
    const ByteBuffer data = Bytes(std::string(c.dataMagic) + "precious content");
    dir.Write("cvn.idx", index);
    // The mount of the previous case left a new data file here. Removing it first makes the
    // "missing data" state independent of what ran before.
    std::filesystem::remove(dir.Host("cvn.dat"));
    if (c.writeData) dir.Write("cvn.dat", data);
    LogWatch log;
    zPak pak;
    ASSERT_TRUE(pak.Open(dir.Win("cvn")));
    EXPECT_TRUE(pak.ListFiles().empty());
    EXPECT_EQ(dir.Read("cvn.dat"), Bytes("DSP0"));
    EXPECT_EQ(dir.Read("cvn.idx"), Bytes("DPI0"));
    if (!c.asideTail) {
      EXPECT_FALSE(dir.Exists("cvn.idx.old"));
      continue;
    }
    // Both files are moved aside under the same tail, even when only one of them is damaged,
    // because the index offsets mean nothing without the data file they point into.
    EXPECT_EQ(dir.Read(std::string("cvn.dat") + c.asideTail), data);
    EXPECT_EQ(dir.Read(std::string("cvn.idx") + c.asideTail), index);
    const std::string tail = c.asideTail;
    EXPECT_NE(log.Added().find("<p>zPak damaged, kept as " + plat::utf16ToUtf8(dir.Win("cvn.dat" + tail)) +
                               " " + plat::utf16ToUtf8(dir.Win("cvn.idx" + tail))),
              std::string::npos)
        << log.Added();
  }
}

TEST_F(PakTest, UnreadablePairIsReportedNotRecreated) {
  MakePackage({{"\\a", Bytes("A")}});
  // A failed read says nothing about the content, so it must not be treated like a wrong magic:
  // the pair is neither moved aside nor replaced by an empty one. These copies prove that both
  // files keep their bytes.
  const ByteBuffer data = dir.Read("cvn.dat"), index = dir.Read("cvn.idx");
  // The index, the data file, either magic, the index records.
  const std::pair<plat::files::Op, int> faults[] = {{plat::files::Op::Open, 1},
                                                    {plat::files::Op::Open, 2},
                                                    {plat::files::Op::Read, 1},
                                                    {plat::files::Op::Read, 2},
                                                    {plat::files::Op::Read, 3}};
  for (auto [op, n] : faults) {
    plat::files::FaultScope scope;
    // The count starts here, just before Open, so the numbers follow the order in which mounting
    // works: index and data file are opened, then the two magics are read, then the records.
    plat::files::failNth(op, n);
    zPak pak;
    EXPECT_FALSE(pak.Open(dir.Win("cvn")));
    EXPECT_FALSE(pak.IsMounted());
    EXPECT_EQ(dir.Read("cvn.dat"), data);
    EXPECT_EQ(dir.Read("cvn.idx"), index);
    EXPECT_FALSE(plat::takeMessageBoxes().empty());  // the package error box reports it
  }
  // With the faults gone the same pair mounts and delivers its file, which shows that the failed
  // attempts left nothing behind.
  zPak pak;
  ASSERT_TRUE(pak.Open(dir.Win("cvn")));
  EXPECT_EQ(Get(pak, "\\a"), Bytes("A"));
}

TEST_F(PakTest, PairThatCannotBeOpenedShowsTheBoxAndDoesNotMount) {
  struct Case {
    const char* folder;  // this one of the pair is a folder, so it cannot be opened
    const char* other;
  } cases[] = {{"cvn.idx", "cvn.dat"}, {"cvn.dat", "cvn.idx"}};
  for (const auto& c : cases) {
    TempFolder here;
    std::filesystem::create_directory(here.Host(c.folder));
    // The same bytes go into whichever file is the other one. In the second case that gives the
    // index a wrong magic, yet the box has to name the data file: failing to open either file is
    // reported before the magics are judged.
    here.Write(c.other, Bytes("DSP0"));
    plat::clearMessageBoxes();
    zPak pak;
    EXPECT_FALSE(pak.Open(here.Win("cvn")));
    auto boxes = plat::takeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Package error");
    EXPECT_EQ(boxes[0].caption, u"Package error" + here.Win(c.folder));
  }
}

TEST_F(PakTest, LoadsIndexRecordsAndIgnoresBadOnes) {
  // Layout: magic 0-4, "hello" 4-9, a space at 9, "world" 10-15, "XY" 15-17. An end is exclusive,
  // so a record may end at 17 but not at 18, and the empty range 17-17 is valid.
  dir.Write("cvn.dat", Bytes("DSP0hello worldXY"));  // size 17
  ByteBuffer index = IndexBytes({
      Record("\\UI\\Default\\Loginsd.xml", 4, 9),  // "hello"
      Record("\\Pic\\w.spt", 10, 15),              // "world"
      Record("\\gone", 4, 9, 1),                   // deleted: skipped
      Record("\\past_end", 10, 18),                // end beyond the data file
      Record("\\start_at_end", 17, 18), Record("\\negative", -4, 2), Record("\\reversed", 9, 4),
      Record("\\empty", 17, 17),                  // empty content at the very end
      Record("\\Pic\\\xE6\x98\x9F.spt", 15, 17),  // non-ASCII name
  });
  // 200 bytes are fewer than the 296 of a record, so they must be ignored without spoiling the
  // records before them.
  index.insert(index.end(), 200, 0x41);  // a trailing partial record
  dir.Write("cvn.idx", index);

  zPak pak;
  ASSERT_TRUE(pak.Open(dir.Win("cvn")));
  // The list comes in byte order, as std::map sorts its std::string keys: 'P' < 'U' < 'e', and
  // within "\Pic\" the 'w' (0x77) comes before the byte 0xE6, since characters compare as
  // unsigned.
  EXPECT_EQ(pak.ListFiles(), (std::vector<std::string>{"\\Pic\\w.spt", "\\Pic\\\xE6\x98\x9F.spt",
                                                       "\\UI\\Default\\Loginsd.xml", "\\empty"}));
  EXPECT_EQ(Get(pak, "\\UI\\Default\\Loginsd.xml"), Bytes("hello"));
  EXPECT_EQ(Get(pak, "\\Pic\\w.spt"), Bytes("world"));
  EXPECT_EQ(Get(pak, "\\Pic\\\xE6\x98\x9F.spt"), Bytes("XY"));
  {
    ByteBuffer wide;
    plat::ExitTrap trap;
    // The conversion has to yield the bytes E6 98 9F for this character, because the table is
    // searched by the exact bytes of the name in the record.
    ASSERT_TRUE(pak.GetFileAsStreamW(u"\\Pic\\星.spt", wide));  // the wide name in the ANSI code page
    EXPECT_EQ(wide, Bytes("XY"));
  }
  EXPECT_EQ(Get(pak, "\\empty"), ByteBuffer{});
  // A record already flagged on disk never enters the table, so its state is 0. The value 255
  // belongs to entries marked deleted while the package is mounted.
  EXPECT_EQ(pak.GetState("\\gone"), 0);
  EXPECT_EQ(pak.GetState("\\past_end"), 0);
  ExpectFatal(pak, "\\ui\\default\\loginsd.xml");  // case matters
  ExpectFatal(pak, "\\negative");
  EXPECT_EQ(dir.Read("cvn.idx"), index);  // loading changes nothing here
}

// A file beyond what a read into memory allows (2 GiB) is not delivered: the read ends as
// for a missing file. The data file is sparse, so the test costs no disk.
TEST_F(PakTest, FilesBeyondTheMemoryLimitEndTheReadLikeMissingOnes) {
  const int64_t limit = kMaxFileInMemory;
  dir.Write("cvn.dat", Bytes("DSP0x"));
  // Grows the file so that "\huge", with a content of limit + 1 bytes, ends exactly at the end of
  // the file. The record is therefore accepted at loading, as state 1 shows, and only the read
  // refuses it for being one byte too long.
  std::filesystem::resize_file(dir.Host("cvn.dat"), static_cast<uintmax_t>(4 + limit + 1));
  dir.Write("cvn.idx", IndexBytes({Record("\\small", 4, 5), Record("\\huge", 4, 4 + limit + 1)}));
  zPak pak;
  ASSERT_TRUE(pak.Open(dir.Win("cvn")));
  EXPECT_EQ(pak.GetState("\\huge"), 1);
  EXPECT_EQ(Get(pak, "\\small"), Bytes("x"));
  ExpectFatal(pak, "\\huge");

  // The loose-file path has to keep the same limit. The name is not in the package, so the read
  // gets as far as the program folder.
  const std::string loose = "UI/Huge/huge.xml";
  ProgramFolder::Dir().write(loose, "x");
  std::filesystem::resize_file(ProgramFolder::Dir().host() / loose, static_cast<uintmax_t>(limit + 1));
  ExpectFatal(pak, "\\UI\\Huge\\huge.xml");
  // The program folder is shared by all tests of this program, so the oversized file is removed
  // here and not left to the end of the run.
  std::filesystem::remove(ProgramFolder::Dir().host() / loose);
}

// The whole digest decides whether a file is the same: a difference in its first or its
// last byte makes it another file; a deleted entry is never the same.
TEST_F(PakTest, SameFileComparesTheWholeDigestOfALiveEntry) {
  MakePackage({{"\\a", Bytes("A")}});
  zPak pak;
  ASSERT_TRUE(pak.Open(dir.Win("cvn")));
  const PatchEntry same = mkdata::MakeRecord("\\a", Bytes("A"));
  EXPECT_TRUE(pak.IsSameFile("\\a", same));
  // Bytes 0 and 19 are the two ends of the 20-byte digest; a comparison that stops early or starts
  // late would miss one of them.
  for (size_t byte : {size_t{0}, size_t{19}}) {
    PatchEntry other = same;
    other.sha1[byte] ^= 1;
    EXPECT_FALSE(pak.IsSameFile("\\a", other)) << byte;
  }
  // The digest matches that of "\a", but "\b" has no entry. The answer depends on the entry found
  // under the name, not on the content existing somewhere in the package.
  EXPECT_FALSE(pak.IsSameFile("\\b", same));
  pak.MarkDeleted("\\a");
  EXPECT_FALSE(pak.IsSameFile("\\a", same));
}

TEST_F(PakTest, TruncatedIndexKeepsTheWholeRecordsBeforeTheCut) {
  MakePackage({{"\\a", Bytes("A")}, {"\\b", Bytes("B")}, {"\\c", Bytes("C")}});
  ByteBuffer index = dir.Read("cvn.idx");
  // The whole index has 4 + 3 * 296 = 892 bytes. The first cut, at 849, ends just before the flag
  // of the third record, the second lies inside the first record, and the third inside the magic.
  // That last one must stay last: its mount treats the pair as damaged and puts an empty data file
  // in place, which would take the contents from any later round.
  for (size_t cut : {size_t{4} + 296 * 2 + 253, size_t{4} + 100, size_t{2}}) {
    dir.Write("cvn.idx", ByteBuffer(index.begin(), index.begin() + static_cast<long>(cut)));
    zPak pak;
    ASSERT_TRUE(pak.Open(dir.Win("cvn")));
    if (cut > 4 + 296 * 2)
      EXPECT_EQ(pak.ListFiles(), (std::vector<std::string>{"\\a", "\\b"}));
    else
      EXPECT_TRUE(pak.ListFiles().empty()) << cut;
  }
}

TEST_F(PakTest, DuplicateLiveNamesKeepTheLaterRecordAndFlagTheEarlier) {
  // \a.xml again after another name, \b again right after itself.
  dir.Write("cvn.dat", Bytes("DSP0oldnewXY"));
  // Contents: "old" 4-7, "new" 7-10, "X" 10-11, "Y" 11-12. Records 0 and 1 are the earlier ones of
  // each name. Such an index arises when a merge appends the new record but stops before flagging
  // the old one.
  dir.Write("cvn.idx", IndexBytes({Record("\\a.xml", 4, 7), Record("\\b", 10, 11), Record("\\a.xml", 7, 10),
                                   Record("\\b", 11, 12)}));
  {
    zPak pak;
    ASSERT_TRUE(pak.Open(dir.Win("cvn")));
    // Loading itself writes the flag into the earlier record on disk, so the next mount skips it
    // instead of having to settle the duplicate again.
    EXPECT_EQ(IndexByte(4 + 253), 1);
    EXPECT_EQ(IndexByte(4 + 296 + 253), 1);
    EXPECT_EQ(IndexByte(4 + 2 * 296 + 253), 0);
    EXPECT_EQ(IndexByte(4 + 3 * 296 + 253), 0);
    EXPECT_EQ(pak.GetState("\\a.xml"), 1);
    EXPECT_EQ(Get(pak, "\\a.xml"), Bytes("new"));
    EXPECT_EQ(Get(pak, "\\b"), Bytes("Y"));
  }
  zPak again;
  ASSERT_TRUE(again.Open(dir.Win("cvn")));
  EXPECT_EQ(Get(again, "\\a.xml"), Bytes("new"));
  EXPECT_EQ(Get(again, "\\b"), Bytes("Y"));
}

TEST_F(PakTest, MemoryFilesComeFirstAndAreCopies) {
  MakePackage({{"\\UI\\m.xml", Bytes("packaged")}});
  zPak pak;
  ASSERT_TRUE(pak.Open(dir.Win("cvn")));
  ByteBuffer mem = Bytes("in memory");
  // The package keeps a pointer to mem, not its bytes. That is why the change to mem[0] below
  // shows in the next read, while changing the delivered copy leaves mem alone.
  pak.RegisterMemoryFile("\\UI\\m.xml", mem);
  pak.RegisterMemoryFile("\\Pic\\only.spt", mem);
  ByteBuffer out = Get(pak, "\\UI\\m.xml");
  EXPECT_EQ(out, Bytes("in memory"));
  out[0] = 'X';
  EXPECT_EQ(mem[0], 'i');
  mem[0] = 'I';  // the registered buffer is read at the time of the call
  EXPECT_EQ(Get(pak, "\\Pic\\only.spt"), Bytes("In memory"));
  // mem is declared after pak and so is destroyed before it. Unregistering both names keeps pak
  // from holding a pointer to a buffer that is gone, and lets the packaged file show again.
  pak.UnregisterMemoryFile("\\UI\\m.xml");
  pak.UnregisterMemoryFile("\\Pic\\only.spt");
  EXPECT_EQ(Get(pak, "\\UI\\m.xml"), Bytes("packaged"));
  ExpectFatal(pak, "\\Pic\\only.spt");
}

TEST_F(PakTest, FetchHookRunsBeforeTheLookupAndMayMergeTheFile) {
  zPak pak;
  ASSERT_TRUE(pak.Open(dir.Win("cvn")));
  ASSERT_TRUE(mkdata::WritePatchArchive(dir.Host("p.ezp"), "\\Map\\1.stx", Bytes("fetched")));
  std::vector<std::string> asked;
  // The hook calls back into the package on the same thread, in the middle of a read. The package
  // is empty at this point, so the read can succeed only if the lookup happens after the hook has
  // returned.
  pak.SetFetchHook([&](const std::string& name) {
    asked.push_back(name);
    EXPECT_TRUE(pak.AddFromArchive(dir.Win("p.ezp")));  // as the download worker would
  });
  EXPECT_EQ(Get(pak, "\\Map\\1.stx"), Bytes("fetched"));
  // One read asks once, with the name exactly as it was passed; the merge inside the hook asks for
  // nothing.
  EXPECT_EQ(asked, std::vector<std::string>{"\\Map\\1.stx"});
}

TEST_F(PakTest, LooseSkinFilesServeOnlyWhatThePackageLacks) {
  const TempProgramDir& prog = ProgramFolder::Dir();
  prog.write("UI/Default/loose.xml", "loose");
  prog.write("UI/Default/both.xml", "loose copy");
  prog.write("Pic/x.spt", "not under the skin folders");
  prog.write("secret.txt", "beside the skin folders");
  MakePackage({{"\\UI\\Default\\both.xml", Bytes("packaged")}});
  zPak pak;
  ASSERT_TRUE(pak.Open(dir.Win("cvn")));
  EXPECT_EQ(Get(pak, "\\UI\\Default\\loose.xml"), Bytes("loose"));
  // The two lookups differ: a packaged name must match byte for byte, while a loose file is found
  // whatever the case of its name. A different spelling of a packaged name can therefore deliver
  // the loose copy, as "BOTH.xml" does below.
  EXPECT_EQ(Get(pak, "\\UI\\default\\LOOSE.xml"), Bytes("loose"));  // files are found as on Windows
  EXPECT_EQ(Get(pak, "\\UI\\Default\\both.xml"), Bytes("packaged"));
  // Not packaged under that spelling: the loose file answers.
  EXPECT_EQ(Get(pak, "\\UI\\Default\\BOTH.xml"), Bytes("loose copy"));
  // Both files exist on disk but must not be delivered: a loose name has to begin with "\UI\", and
  // ".." must not lead out of that folder. The "xUI" name checks that the first character counts
  // too and is not simply skipped.
  ExpectFatal(pak, "\\Pic\\x.spt");
  ExpectFatal(pak, "\\UI\\..\\secret.txt");
  ExpectFatal(pak, "xUI\\..\\secret.txt");
  ExpectFatal(pak, "\\UI\\Default\\missing.xml");
}

TEST_F(PakTest, MarkDeletedFlagsTheRecordOnDiskAndKeepsItReadableThisRun) {
  MakePackage({{"\\a", Bytes("A")}, {"\\b", Bytes("B")}});
  {
    zPak pak;
    ASSERT_TRUE(pak.Open(dir.Win("cvn")));
    EXPECT_TRUE(pak.MarkDeleted("\\b"));
    // A name that is not in the package counts as deleted already, so the result is true and no
    // record changes.
    EXPECT_TRUE(pak.MarkDeleted("\\not-there"));
    EXPECT_EQ(IndexByte(4 + 296 + 253), 1);
    EXPECT_EQ(IndexByte(4 + 253), 0);
    // The entry stays in the table with its offsets and only its flag changes. Its bytes are still
    // in the data file, so it can be read until the next mount, yet it no longer counts as the
    // same file and a patch with equal content would be merged.
    EXPECT_EQ(pak.GetState("\\b"), 255);
    EXPECT_EQ(Get(pak, "\\b"), Bytes("B"));
    PatchEntry same = mkdata::MakeRecord("\\b", Bytes("B"));
    EXPECT_FALSE(pak.IsSameFile("\\b", same));
  }
  zPak again;
  ASSERT_TRUE(again.Open(dir.Win("cvn")));
  EXPECT_EQ(again.GetState("\\b"), 0);
  EXPECT_EQ(again.GetState("\\a"), 1);
}

class ArchiveTest : public PakTest {
 protected:
  void SetUp() override {
    // Record 0 is x.xml and record 1 is y.spt: the records follow the order given here, not the
    // order of the names. The flag offsets in the tests below depend on that.
    MakePackage({{"\\UI\\Default\\x.xml", Bytes("old x")}, {"\\Pic\\y.spt", Bytes("y")}});
    ASSERT_TRUE(pak.Open(dir.Win("cvn")));
  }
  // Both package files, to check that a refused archive changed nothing.
  std::pair<ByteBuffer, ByteBuffer> Snapshot() { return {dir.Read("cvn.dat"), dir.Read("cvn.idx")}; }

  // As a member of the derived class this is destroyed before dir of PakTest, so the package
  // closes its files before the folder object goes.
  zPak pak;
};

TEST_F(ArchiveTest, NewFileIsAppendedAndSurvivesRemount) {
  ASSERT_TRUE(mkdata::WritePatchArchive(dir.Host("z.ezp"), "\\Snd\\z.wav", Bytes("zzz")));
  ByteBuffer dataBefore = dir.Read("cvn.dat");
  ASSERT_TRUE(pak.AddFromArchive(dir.Win("z.ezp")));
  EXPECT_EQ(Get(pak, "\\Snd\\z.wav"), Bytes("zzz"));
  ByteBuffer data = dir.Read("cvn.dat");
  // Merging only appends: the bytes that were there stay in place, and the file grows by exactly
  // the 3 bytes of the new content.
  EXPECT_EQ(ByteBuffer(data.begin(), data.begin() + static_cast<long>(dataBefore.size())), dataBefore);
  EXPECT_EQ(data.size(), dataBefore.size() + 3);

  // pak still has the pair open here. The second mount can find the new file only if content and
  // record have reached the files without waiting for a close.
  zPak again;
  ASSERT_TRUE(again.Open(dir.Win("cvn")));
  EXPECT_EQ(Get(again, "\\Snd\\z.wav"), Bytes("zzz"));
  EXPECT_EQ(again.ListFiles().size(), 3u);
}

TEST_F(ArchiveTest, ReplacedFileFlagsItsOldRecordAndThenItsOwn) {
  ASSERT_TRUE(mkdata::WritePatchArchive(dir.Host("x.ezp"), "\\UI\\Default\\x.xml", Bytes("new x")));
  ASSERT_TRUE(pak.AddFromArchive(dir.Win("x.ezp")));
  EXPECT_EQ(Get(pak, "\\UI\\Default\\x.xml"), Bytes("new x"));
  EXPECT_EQ(pak.GetState("\\UI\\Default\\x.xml"), 1);
  EXPECT_TRUE(
      pak.IsSameFile("\\UI\\Default\\x.xml", mkdata::MakeRecord("\\UI\\Default\\x.xml", Bytes("new x"))));
  // Record 0 is the old x.xml, record 1 \Pic\y.spt, record 2 the new x.xml.
  EXPECT_EQ(IndexByte(4 + 253), 1);
  EXPECT_EQ(IndexByte(4 + 2 * 296 + 253), 0);

  // The entry now has to point at record 2, the new one. If it kept the offset of the old record,
  // this call would flag record 0 again and the file would come back at the next mount.
  pak.MarkDeleted("\\UI\\Default\\x.xml");
  EXPECT_EQ(IndexByte(4 + 2 * 296 + 253), 1);
  EXPECT_EQ(IndexByte(4 + 296 + 253), 0);

  zPak again;
  ASSERT_TRUE(again.Open(dir.Win("cvn")));
  EXPECT_EQ(again.GetState("\\UI\\Default\\x.xml"), 0);
}

TEST_F(ArchiveTest, SameDigestAsTheLiveEntryChangesNothing) {
  ASSERT_TRUE(mkdata::WritePatchArchive(dir.Host("x.ezp"), "\\UI\\Default\\x.xml", Bytes("old x")));
  auto before = Snapshot();
  LogWatch log;
  // Equal content counts as handled, so the result is true, but neither file may grow: merging the
  // same patch repeatedly must cost no space.
  EXPECT_TRUE(pak.AddFromArchive(dir.Win("x.ezp")));
  EXPECT_EQ(Snapshot(), before);
  EXPECT_NE(log.Added().find("\n<p>File in data exist 添加文件的 \\UI\\Default\\x.xml 已经存在\n"),
            std::string::npos);
  EXPECT_EQ(Get(pak, "\\UI\\Default\\x.xml"), Bytes("old x"));
}

TEST_F(ArchiveTest, MergesEveryIndexMemberOfOneArchive) {
  PatchEntry a = mkdata::MakeRecord("\\A\\one.txt", Bytes("1"));
  PatchEntry b = mkdata::MakeRecord("\\B\\Two.txt", Bytes("2"));
  // Each "name.idx" member holds the record of the content member that bears the last part of the
  // packaged name. The ".idx" ending is matched with its case: "readme.IDX" is too short for a
  // record, and taking it for one would make the whole merge fail.
  ASSERT_TRUE(mkdata::WriteZip(dir.Host("ab.ezp"), {{"one.txt.idx", mkdata::ScrambledRecordBytes(a)},
                                                    {"ONE.TXT", Bytes("1")},  // found without regard to case
                                                    {"two.txt.idx", mkdata::ScrambledRecordBytes(b)},
                                                    {"two.txt", Bytes("2")},
                                                    {"readme.IDX", Bytes("not an index member")}}));
  ASSERT_TRUE(pak.AddFromArchive(dir.Win("ab.ezp")));
  EXPECT_EQ(Get(pak, "\\A\\one.txt"), Bytes("1"));
  EXPECT_EQ(Get(pak, "\\B\\Two.txt"), Bytes("2"));
}

TEST_F(ArchiveTest, BadArchivesAreRefusedWithoutTouchingThePackage) {
  // The digest belongs to "evil", the very content that the archives with a bad name carry. Those
  // archives are therefore consistent in themselves, and only the name can be the ground for
  // refusing them.
  PatchEntry rec = mkdata::MakeRecord("\\UI\\Default\\x.xml", Bytes("evil"));
  auto withName = [&](const std::string& name) {
    PatchEntry r = rec;
    r.SetName(name);
    return mkdata::ScrambledRecordBytes(r);
  };
  ByteBuffer good = dir.Read("cvn.dat");
  dir.Write("damaged.ezp", Bytes("PK\x03\x04 this is not a zip archive at all"));
  ASSERT_TRUE(mkdata::WriteZip(dir.Host("nocontent.ezp"), {{"x.xml.idx", withName("\\UI\\Default\\x.xml")}}));
  ASSERT_TRUE(
      mkdata::WriteZip(dir.Host("short.ezp"), {{"x.xml.idx", Bytes("too short")}, {"x.xml", Bytes("evil")}}));
  ByteBuffer oneShort = withName("\\UI\\Default\\x.xml");
  oneShort.pop_back();  // 295 bytes: one short of a record
  ASSERT_TRUE(
      mkdata::WriteZip(dir.Host("oneshort.ezp"), {{"x.xml.idx", oneShort}, {"x.xml", Bytes("evil")}}));
  ASSERT_TRUE(mkdata::WriteZip(dir.Host("dotdot.ezp"), {{"x.idx", withName("\\UI\\..\\..\\..\\tmp\\x.xml")},
                                                        {"x.xml", Bytes("evil")}}));
  ASSERT_TRUE(mkdata::WriteZip(dir.Host("drive.ezp"),
                               {{"x.idx", withName("C:\\Windows\\x.xml")}, {"x.xml", Bytes("evil")}}));
  ASSERT_TRUE(
      mkdata::WriteZip(dir.Host("relative.ezp"), {{"x.idx", withName("x.xml")}, {"x.xml", Bytes("evil")}}));
  ASSERT_TRUE(
      mkdata::WriteZip(dir.Host("dotname.ezp"), {{"x.idx", withName("\\UI\\..")}, {"..", Bytes("evil")}}));
  ASSERT_TRUE(mkdata::WriteZip(
      dir.Host("slashmember.ezp"),
      {{"../x.xml.idx", withName("\\UI\\Default\\..\\x.xml")}, {"../x.xml", Bytes("evil")}}));

  // All archives run against the same mounted package and one snapshot, so any byte written by an
  // earlier round would also show in the later ones.
  auto before = Snapshot();
  for (const char* name : {"missing.ezp", "damaged.ezp", "nocontent.ezp", "short.ezp", "oneshort.ezp",
                           "dotdot.ezp", "drive.ezp", "relative.ezp", "dotname.ezp", "slashmember.ezp"}) {
    EXPECT_FALSE(pak.AddFromArchive(dir.Win(name))) << name;
    EXPECT_EQ(Snapshot(), before) << name;
  }
  // An archive that cannot be opened shows a box; one that opens but has bad content is refused
  // without one.
  const auto boxes = plat::takeMessageBoxes();  // only the missing archive shows one
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, u"Zip::load");
  EXPECT_EQ(Get(pak, "\\UI\\Default\\x.xml"), Bytes("old x"));
  EXPECT_EQ(pak.ListFiles().size(), 2u);
  // The merge must not leave the content as a file in the folder either.
  EXPECT_FALSE(dir.Exists("x.xml"));
}

// A content member whose data is damaged is never merged, neither over a live file nor as
// a new one, and leaves no bytes behind in the data file.
TEST_F(ArchiveTest, DamagedContentIsNeverMergedAndLeavesNoBytes) {
  ByteBuffer noise(200000);
  uint32_t x = 7;
  // A fixed pseudo-random sequence, the same in every run. It hardly compresses, so the content's
  // data in the archive stays long enough for the damaged byte to fall inside it.
  for (auto& b : noise) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);
  for (const char* name : {"\\UI\\Default\\x.xml", "\\New\\x.xml"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(mkdata::WritePatchArchive(dir.Host("bad.ezp"), name, noise));
    ByteBuffer bytes = dir.Read("bad.ezp");
    // Near the end of the content's data: most of it inflates before the damage shows.
    bytes[bytes.size() - 400] ^= 0x5A;
    dir.Write("bad.ezp", bytes);
    auto before = Snapshot();
    LogWatch log;
    EXPECT_FALSE(pak.AddFromArchive(dir.Win("bad.ezp")));
    // Most of the content has been unpacked before the error shows, so whatever was already
    // appended has to be cut off again for the data file to equal the snapshot.
    EXPECT_EQ(Snapshot(), before);
    EXPECT_NE(log.Added().find("<p>Can't Open File On zPak When Add 不能打开zPak中的文件： x.xml"),
              std::string::npos);
  }
  EXPECT_EQ(Get(pak, "\\UI\\Default\\x.xml"), Bytes("old x"));
  EXPECT_EQ(pak.GetState("\\New\\x.xml"), 0);
  zPak again;
  ASSERT_TRUE(again.Open(dir.Win("cvn")));
  EXPECT_EQ(again.ListFiles().size(), 2u);
}

TEST_F(ArchiveTest, RecordsBeforeAFailureStayMerged) {
  PatchEntry a = mkdata::MakeRecord("\\A\\one.txt", Bytes("1"));
  PatchEntry b = mkdata::MakeRecord("\\B\\two.txt", Bytes("2"));
  ASSERT_TRUE(mkdata::WriteZip(dir.Host("ab.ezp"), {{"one.txt.idx", mkdata::ScrambledRecordBytes(a)},
                                                    {"one.txt", Bytes("1")},
                                                    {"two.txt.idx", mkdata::ScrambledRecordBytes(b)}}));
  // Records are merged one after another, without undoing earlier ones. "two.txt" has no content
  // member, so the result is false although "one.txt" is already in the package.
  EXPECT_FALSE(pak.AddFromArchive(dir.Win("ab.ezp")));
  EXPECT_EQ(pak.GetState("\\A\\one.txt"), 1);
  EXPECT_EQ(pak.GetState("\\B\\two.txt"), 0);
}

// A merge whose writes fail at any point never leaves the name without its old or its
// new content.
TEST(PakMerge, WriteFailureKeepsTheOldOrTheNewContent) {
  namespace files = plat::files;
  for (files::FaultMode mode : {files::FaultMode::Once, files::FaultMode::Crash}) {
    // Write 1 failing leaves no new content, and write 2 leaves content without a record; the old
    // record stays live in both cases. With write 3 the new record stands but the old one is not
    // flagged, so both are live on disk and the next mount takes the later one.
    for (int n = 1; n <= 3; ++n) {  // content, record, deletion mark of the old record
      SCOPED_TRACE(::testing::Message()
                   << "write #" << n << (mode == files::FaultMode::Crash ? " crash" : ""));
      TempFolder dir;
      ASSERT_TRUE(mkdata::WritePackage(dir.Host("cvn"), {{"\\x", Bytes("old")}, {"\\y", Bytes("y")}}));
      ASSERT_TRUE(mkdata::WritePatchArchive(dir.Host("x.ezp"), "\\x", Bytes("new")));
      {
        zPak pak;
        ASSERT_TRUE(pak.Open(dir.Win("cvn")));
        // Created after Open, so that the count covers only the writes of the merge. It is also
        // destroyed before pak, which means the faults are over when the package closes.
        files::FaultScope faults;
        files::failNth(files::Op::Write, n, mode);
        bool merged = pak.AddFromArchive(dir.Win("x.ezp"));
        ByteBuffer out;
        plat::ExitTrap trap;
        ASSERT_TRUE(pak.GetFileAsStream("\\x", out));
        // In the running program the result tells which content is in force: true means the new
        // one, false the old one, never a mixture.
        EXPECT_EQ(out, Bytes(merged ? "new" : "old"));
      }
      zPak next;
      ASSERT_TRUE(next.Open(dir.Win("cvn")));
      ByteBuffer out;
      plat::ExitTrap trap;
      ASSERT_TRUE(next.GetFileAsStream("\\x", out));
      // The next mount may settle on either content, since a failure can strike after the new
      // record is complete. What must not happen is that the name is missing or its content
      // broken.
      EXPECT_TRUE(out == Bytes("old") || out == Bytes("new"));
      ASSERT_TRUE(next.GetFileAsStream("\\y", out));
      EXPECT_EQ(out, Bytes("y"));
    }
  }
}

TEST_F(PakTest, CompactionKeepsExactlyTheLiveContentsInNameOrder) {
  MakePackage({{"\\c", Bytes("CC")}, {"\\a", Bytes("A")}, {"\\d", Bytes("DDDD")}, {"\\b", Bytes("BBB")}});
  zPak pak;
  ASSERT_TRUE(pak.Open(dir.Win("cvn")));
  ASSERT_TRUE(mkdata::WritePatchArchive(dir.Host("a.ezp"), "\\a", Bytes("a2")));
  ASSERT_TRUE(pak.AddFromArchive(dir.Win("a.ezp")));
  pak.MarkDeleted("\\d");

  ASSERT_TRUE(pak.Compact());
  // The replaced "A" and the deleted "DDDD" are gone and the rest is packed in name order: "a2" at
  // 4-6, "BBB" at 6-9, "CC" at 9-11.
  EXPECT_EQ(dir.Read("cvn.dat"), Bytes("DSP0a2BBBCC"));
  EXPECT_EQ(dir.Read("cvn.idx").size(), 4 + 3 * 296u);
  EXPECT_FALSE(dir.Exists("cvn.ptp"));
  EXPECT_FALSE(dir.Exists("cvn.itp"));
  EXPECT_EQ(pak.ListFiles(), (std::vector<std::string>{"\\a", "\\b", "\\c"}));
  // Contents have moved: "CC" was at 4-6 and is now at 9-11. Reading through the same object shows
  // that its table was reloaded and does not use the old offsets.
  EXPECT_EQ(Get(pak, "\\a"), Bytes("a2"));
  EXPECT_EQ(Get(pak, "\\c"), Bytes("CC"));

  zPak again;
  ASSERT_TRUE(again.Open(dir.Win("cvn")));
  EXPECT_EQ(Get(again, "\\b"), Bytes("BBB"));
  EXPECT_TRUE(again.IsSameFile("\\a", mkdata::MakeRecord("\\a", Bytes("a2"))));
}

// What an interrupted compaction may leave on disk, and what the next mount must find.
TEST_F(PakTest, InterruptedCompactionIsFinishedOrRolledBackAtTheNextMount) {
  // Old pair: \a replaced (old record flagged), \b live, \c deleted.
  MakePackage({{"\\a", Bytes("old a")}, {"\\b", Bytes("bb")}, {"\\c", Bytes("cc")}});
  {
    zPak pak;
    ASSERT_TRUE(pak.Open(dir.Win("cvn")));
    ASSERT_TRUE(mkdata::WritePatchArchive(dir.Host("a.ezp"), "\\a", Bytes("new a")));
    ASSERT_TRUE(pak.AddFromArchive(dir.Win("a.ezp")));
    pak.MarkDeleted("\\c");
  }
  // Read after pak has closed the pair. The old pair alone already holds the latest content of
  // every live file, which is why going back to it loses nothing.
  const ByteBuffer oldData = dir.Read("cvn.dat"), oldIndex = dir.Read("cvn.idx");
  ASSERT_TRUE(mkdata::WritePackage(dir.Host("new"), {{"\\a", Bytes("new a")}, {"\\b", Bytes("bb")}}));
  const ByteBuffer newData = dir.Read("new.dat"), newIndex = dir.Read("new.idx");
  ByteBuffer unfinished = newIndex;
  // Without its magic the new index does not count as complete, so the new pair must not replace
  // the old one.
  std::memset(unfinished.data(), 0, 4);

  // The cases follow the steps of a compaction; a null pointer means that the file is absent.
  // ".ptp" is the new data file and ".itp" the new index. Once the old index is gone the only way
  // is forward: an ordinary mount would see a missing index and create an empty package, so the
  // new pair has to be moved into place first.
  struct Case {
    const char* state;
    const ByteBuffer* dat;
    const ByteBuffer* idx;
    const ByteBuffer* ptp;
    const ByteBuffer* itp;
  } cases[] = {
      {"copy started", &oldData, &oldIndex, &newData, nullptr},
      {"copy unfinished", &oldData, &oldIndex, &newData, &unfinished},
      {"copy complete", &oldData, &oldIndex, &newData, &newIndex},
      {"old index removed", &oldData, nullptr, &newData, &newIndex},
      {"old pair removed", nullptr, nullptr, &newData, &newIndex},
      {"data renamed", &newData, nullptr, nullptr, &newIndex},
      {"done", &newData, &newIndex, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    // Clears what the previous round left, so that the folder holds exactly the files of this
    // case.
    for (const char* f : {"cvn.dat", "cvn.idx", "cvn.ptp", "cvn.itp"}) std::filesystem::remove(dir.Host(f));
    if (c.dat) dir.Write("cvn.dat", *c.dat);
    if (c.idx) dir.Write("cvn.idx", *c.idx);
    if (c.ptp) dir.Write("cvn.ptp", *c.ptp);
    if (c.itp) dir.Write("cvn.itp", *c.itp);
    zPak pak;
    ASSERT_TRUE(pak.Open(dir.Win("cvn"))) << c.state;
    EXPECT_EQ(Get(pak, "\\a"), Bytes("new a")) << c.state;
    EXPECT_EQ(Get(pak, "\\b"), Bytes("bb")) << c.state;
    EXPECT_NE(pak.GetState("\\c"), 1) << c.state;
    EXPECT_FALSE(dir.Exists("cvn.ptp")) << c.state;
    EXPECT_FALSE(dir.Exists("cvn.itp")) << c.state;
  }
}

// Compaction with one file operation failing, at every operation of every kind in turn:
// once (the operation fails, the program goes on) and as a crash (every later change
// fails too). The next mount finds every live file with its latest content.
TEST(PakCompaction, FailureAtAnyStepLeavesAPackageThatMountsIntact) {
  namespace files = plat::files;
  auto setUp = [](const TempFolder& dir, zPak& pak) {
    ASSERT_TRUE(mkdata::WritePackage(
        dir.Host("cvn"),
        {{"\\a", Bytes("old a")}, {"\\b", ByteBuffer((1 << 20) + 7, 'b')}, {"\\c", Bytes("cc")}}));
    ASSERT_TRUE(pak.Open(dir.Win("cvn")));
    ASSERT_TRUE(mkdata::WritePatchArchive(dir.Host("a.ezp"), "\\a", Bytes("new a")));
    ASSERT_TRUE(pak.AddFromArchive(dir.Win("a.ezp")));
    pak.MarkDeleted("\\c");
  };
  const files::Op kinds[] = {files::Op::Open,  files::Op::Read,   files::Op::Write,
                             files::Op::Flush, files::Op::Rename, files::Op::Remove};
  for (files::Op op : kinds) {
    int count = 0;
    {
      TempFolder dir;
      zPak pak;
      setUp(dir, pak);
      // A trial run without a fault: it counts how many operations of this kind a successful
      // compaction performs, and so how many places there are to fail.
      files::FaultScope faults;
      ASSERT_TRUE(pak.Compact());
      count = files::operationCount(op);
    }
    // With a count of 0 the loops below would not run at all and the test would pass without
    // checking anything.
    ASSERT_GT(count, 0) << static_cast<int>(op);
    for (files::FaultMode mode : {files::FaultMode::Once, files::FaultMode::Crash}) {
      for (int n = 1; n <= count; ++n) {
        SCOPED_TRACE(::testing::Message() << "op " << static_cast<int>(op) << " #" << n
                                          << (mode == files::FaultMode::Crash ? " crash" : " once"));
        TempFolder dir;
        {
          zPak pak;
          setUp(dir, pak);
          files::FaultScope faults;
          files::failNth(op, n, mode);
          // The result is not checked; what counts is the state the next mount finds. faults is
          // destroyed before pak, and both before next is opened, so the recovery itself runs
          // without faults.
          pak.Compact();
        }
        zPak next;
        ASSERT_TRUE(next.Open(dir.Win("cvn")));
        // The same two names are expected whether the old or the new pair survived: the old one
        // has "\c" flagged, the new one lacks it.
        EXPECT_EQ(next.ListFiles(), (std::vector<std::string>{"\\a", "\\b"}));
        ByteBuffer out;
        plat::ExitTrap trap;
        ASSERT_TRUE(next.GetFileAsStream("\\a", out));
        EXPECT_EQ(out, Bytes("new a"));
        ASSERT_TRUE(next.GetFileAsStream("\\b", out));
        EXPECT_EQ(out, ByteBuffer((1 << 20) + 7, 'b'));
        EXPECT_FALSE(dir.Exists("cvn.ptp"));
        EXPECT_FALSE(dir.Exists("cvn.itp"));
        // Boxes are collected for the whole process, so leftovers would be counted by a later test
        // that takes them without clearing first.
        plat::takeMessageBoxes();  // a failed step may show the package error box
      }
    }
  }
}

// The download worker merges while the user-interface thread reads: every read sees a
// whole old or a whole new content.
TEST(PakThreads, ReadsRunWhileTheWorkerMerges) {
  constexpr int kFiles = 12;
  TempFolder dir;
  std::vector<mkdata::PackageFile> files;
  for (int i = 0; i < kFiles; ++i)
    files.push_back({"\\base\\" + std::to_string(i), Bytes("v1-" + std::to_string(i))});
  ASSERT_TRUE(mkdata::WritePackage(dir.Host("cvn"), files));
  for (int i = 0; i < kFiles; ++i) {
    ASSERT_TRUE(mkdata::WritePatchArchive(dir.Host("r" + std::to_string(i) + ".ezp"),
                                          "\\base\\" + std::to_string(i), Bytes("v2-" + std::to_string(i))));
    ASSERT_TRUE(mkdata::WritePatchArchive(dir.Host("n" + std::to_string(i) + ".ezp"),
                                          "\\new\\" + std::to_string(i),
                                          ByteBuffer(1000 + i, static_cast<uint8_t>(i))));
  }
  zPak pak;
  ASSERT_TRUE(pak.Open(dir.Win("cvn")));
  std::atomic<bool> done{false};
  // Each round adds a new file and then replaces one of the base files, so the reader meets both a
  // growing table and entries whose offsets change under it.
  std::thread worker([&] {
    for (int i = 0; i < kFiles; ++i) {
      EXPECT_TRUE(pak.AddFromArchive(dir.Win("n" + std::to_string(i) + ".ezp")));
      EXPECT_TRUE(pak.AddFromArchive(dir.Win("r" + std::to_string(i) + ".ezp")));
    }
    // Set after the last merge; the reader finishes its current pass and then stops.
    done = true;
  });
  plat::ExitTrap trap;
  ByteBuffer out;
  do {
    for (int i = 0; i < kFiles; ++i) {
      ASSERT_TRUE(pak.GetFileAsStream("\\base\\" + std::to_string(i), out));
      std::string text(out.begin(), out.end());
      EXPECT_TRUE(text == "v1-" + std::to_string(i) || text == "v2-" + std::to_string(i)) << text;
      // State 1 promises that the content is complete as well: once the reader sees the entry, all
      // 1000 + i bytes must be there.
      if (pak.GetState("\\new\\" + std::to_string(i)) == 1) {
        ASSERT_TRUE(pak.GetFileAsStream("\\new\\" + std::to_string(i), out));
        EXPECT_EQ(out, ByteBuffer(1000 + i, static_cast<uint8_t>(i)));
      }
    }
  } while (!done);
  worker.join();
  // 12 base names, replaced but not added to, and 12 new ones make 24. After the join no merge is
  // under way, so only the second version of a base file is acceptable.
  EXPECT_EQ(pak.ListFiles().size(), 2u * kFiles);
  ASSERT_TRUE(pak.GetFileAsStream("\\base\\3", out));
  EXPECT_EQ(out, Bytes("v2-3"));
}

}  // namespace
}  // namespace Vorn
