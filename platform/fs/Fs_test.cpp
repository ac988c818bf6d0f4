// Tests of the file-system facility: path mapping, case-insensitive lookup, Windows file
// semantics, listing order, fault injection, INI profiles and the file registry.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/core/Config.h"
#include "platform/core/Utf.h"
#include "platform/fs/Files.h"
#include "platform/fs/PathMap.h"
#include "platform/fs/Profile.h"
#include "platform/fs/Registry.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

// A fresh host folder for each test, known to the program as a "Z:\..." path.
class TempFolder : public ::testing::Test {
 protected:
  // Leaves each test with its own empty folder, held in both spellings, and a copy of the settings
  // as they stood before the test. The mapping in win_ is made with those settings, so a test that
  // moves drive Z: afterwards no longer has a matching win_.
  void SetUp() override {
    char tmpl[] = "/tmp/cvnfsXXXXXX";
    // mkdtemp() writes the chosen suffix over the X's, so the template must be a writable array
    // and not a literal. host_ copies the result before the array goes out of scope.
    host_ = ::mkdtemp(tmpl);
    win_ = PathMap::fromHost(host_);
    savedConfig_ = config();
  }
  // Settings and planned faults are process-wide, so they are put back here, or a test that
  // changed drive Z: or planned a crash would disturb the next one.
  void TearDown() override {
    config() = savedConfig_;
    files::clearFaults();
    std::error_code ec;
    // Deleting an entry needs write permission on the folder that holds it, so the owner's rights
    // are added again before remove_all(). The error code passed to these calls takes a failure
    // that would otherwise be thrown.
    fs::permissions(host_, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto& e : fs::recursive_directory_iterator(host_, ec))
      fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add, ec);
    fs::remove_all(host_, ec);
  }
  // Takes a path relative to the test folder, with backslashes and no leading one: u"a\\b" gives
  // win_ + u"\\a\\b".
  std::u16string win(std::u16string_view rel) const { return win_ + u"\\" + std::u16string(rel); }
  // Writes through the host's own streams, so the name gets exactly the case given here, and
  // neither operation counts nor planned faults are touched. Missing parent folders are made, an
  // existing file is overwritten, and the temporary stream closes the file before the call
  // returns.
  void put(const std::string& rel, const std::string& bytes) const {
    fs::create_directories((fs::path(host_) / rel).parent_path());
    std::ofstream(fs::path(host_) / rel, std::ios::binary) << bytes;
  }
  // Reads by exact host spelling, past the case-insensitive lookup, so it also proves which
  // spelling is on disk. A missing file gives "" just like an empty one; a test that must tell
  // them apart needs files::exists().
  std::string get(const std::string& rel) const {
    std::ifstream in(fs::path(host_) / rel, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // The same folder twice: host_ for checks through the host, win_ for calls under test.
  std::string host_;
  std::u16string win_;
  Config savedConfig_;
};

using PathMapTest = TempFolder;

TEST_F(PathMapTest, NormalisesWindowsPaths) {
  // The relative cases and the one without a drive letter depend on the current folder. It is
  // process-wide and SetUp() does not set it, so each test that uses relative paths sets it first.
  ASSERT_TRUE(setCurrentFolder(win_));
  struct Case {
    std::u16string in, out;
  } cases[] = {
      {u"Z:\\a\\b\\..\\c\\.\\d", u"Z:\\a\\c\\d"},
      {u"c:/x//y\\", u"C:\\x\\y"},
      {u"Z:\\..\\..", u"Z:\\"},
      {u"\\opt\\cvn", u"Z:\\opt\\cvn"},
      {u".\\error.log", win_ + u"\\error.log"},
      {u"cache\\x", win_ + u"\\cache\\x"},
      {u"..", PathMap::fromHost(fs::path(host_).parent_path())},
  };
  for (const auto& c : cases) EXPECT_EQ(PathMap::fullPath(c.in), c.out) << utf16ToUtf8(c.in);
}

TEST_F(PathMapTest, MapsDrivesToHostFolders) {
  config().driveZ = "/";
  // Mapping does not need the path to exist; components that are not found keep the caller's
  // spelling.
  EXPECT_EQ(PathMap::toHost(u"Z:\\definitely\\missing")->string(), "/definitely/missing");
  EXPECT_EQ(PathMap::fromHost("/opt/corvane/cvn"), u"Z:\\opt\\corvane\\cvn");

  config().userDataDir = host_ + "/data";
  // The other drives are folders named drive_ plus the lower-case letter below userDataDir.
  // Nothing in the test makes drive_c itself, yet it must be there after this call.
  EXPECT_EQ(PathMap::toHost(u"c:\\PNXLib.ini")->string(), host_ + "/data/drive_c/PNXLib.ini");
  EXPECT_TRUE(fs::is_directory(host_ + "/data/drive_c"));  // drives other than Z: always exist
  EXPECT_EQ(PathMap::fromHost(host_ + "/data/drive_d/x/y.txt"), u"D:\\x\\y.txt");

  // With Z: moved from the host root to a folder, that folder's path is put in front by toHost()
  // and taken off again by fromHost().
  config().driveZ = host_;
  EXPECT_EQ(PathMap::toHost(u"Z:\\Games\\cvn")->string(), host_ + "/Games/cvn");
  EXPECT_EQ(PathMap::fromHost(host_ + "/Games"), u"Z:\\Games");
}

TEST_F(PathMapTest, RefusesNamesWindowsRefuses) {
  for (std::u16string bad : {u"a\\b:c", u"x*.txt", u"what?", u"say\"hi\"", u"<a>", u"a|b", u"tab\there"}) {
    EXPECT_FALSE(PathMap::toHost(win(bad))) << utf16ToUtf8(bad);
    // Opening must refuse these names too, or a create would leave a file on the host under a name
    // that Windows programs cannot use.
    EXPECT_FALSE(File::open(win(bad), File::Mode::CreateAlways)) << utf16ToUtf8(bad);
  }
  EXPECT_TRUE(PathMap::toHost(u"C:\\ok name (1).txt"));
}

TEST_F(PathMapTest, ResolvesEachComponentWithoutRegardToCase) {
  put("UI/Default/Mouse.XML", "m");
  put("Lng/CHS.ini", "c");
  // Folder and file names are each looked up on their own, so every component may differ in case
  // from the one on disk.
  EXPECT_EQ(PathMap::toHost(win(u"ui\\DEFAULT\\mouse.xml"))->string(), host_ + "/UI/Default/Mouse.XML");
  EXPECT_TRUE(files::isFile(win(u"LNG\\chs.ini")));
  EXPECT_EQ(files::readAll(win(u"lng\\Chs.Ini"))->size(), 1u);
  // A missing leaf keeps the caller's spelling inside the existing (differently spelt) folder.
  EXPECT_EQ(PathMap::toHost(win(u"lng\\New.ini"))->string(), host_ + "/Lng/New.ini");
  // The exact name wins over another spelling of it.
  put("Lng/chs.ini", "exact");
  // The two files differ in length, "exact" being 5 bytes and "c" 1, so the size tells which one
  // was found.
  EXPECT_EQ(files::size(win(u"Lng\\chs.ini")), 5);
  EXPECT_EQ(files::size(win(u"Lng\\CHS.ini")), 1);
}

TEST_F(PathMapTest, EveryRefusedCharacterAndColonsThatAreNoDrive) {
  std::u16string refused = u":*?\"<>|";
  // Adds the control characters 1 to 31 to the seven punctuation marks. Slash and backslash are
  // not in the set because they separate components.
  for (char16_t c = 1; c < 32; ++c) refused.push_back(c);
  for (char16_t c : refused) {
    // The character stands between two letters, so it is tested inside a name and not as a leading
    // or trailing character. For ':' this also keeps it away from the drive position.
    const std::u16string name = u"a" + std::u16string(1, c) + u"b";
    EXPECT_FALSE(PathMap::validName(win(name))) << int(c);
    EXPECT_FALSE(PathMap::toHost(win(name))) << int(c);
  }
  for (char16_t c : std::u16string(u" !#$%&'()+,-.;=@[]^_`{}~\u00E9\u4E2D")) {
    EXPECT_TRUE(PathMap::toHost(win(u"a" + std::u16string(1, c) + u"b"))) << int(c);
  }
  // Only a letter before the colon makes a drive; anything else is a name holding ":".
  for (std::u16string notDrive : {u"1:x", u"\u00E9:x", u"ab:x", u"::x", u"\\c:x"}) {
    EXPECT_FALSE(PathMap::toHost(notDrive)) << utf16ToUtf8(notDrive);
  }
  // A drive letter needs no setting of its own, and a lower-case one is accepted.
  EXPECT_TRUE(PathMap::toHost(u"q:x"));
}

TEST_F(PathMapTest, DriveRelativePathsStartAtTheCurrentFolderOnlyOnItsDrive) {
  ASSERT_TRUE(setCurrentFolder(win_));  // on Z:
  EXPECT_EQ(PathMap::fullPath(u"z:name"), win_ + u"\\name");
  EXPECT_EQ(PathMap::fullPath(u"Z:..\\name"), PathMap::fromHost(fs::path(host_).parent_path()) + u"\\name");
  // The current folder is on Z:, so it says nothing about C:, and a drive-relative path there
  // starts at the root. For Z: the same form starts at win_, as the lines above show.
  EXPECT_EQ(PathMap::fullPath(u"C:name"), u"C:\\name");
  EXPECT_EQ(PathMap::fullPath(u"c:"), u"C:\\");
  EXPECT_EQ(PathMap::fullPath(u"Z:"), win_);
}

TEST_F(PathMapTest, AHostPathThatOnlyStartsLikeADriveRootIsNotOnThatDrive) {
  config().userDataDir = host_ + "/data";
  // Z: must not be the host root here, or every host path would lie on it and none could come back
  // as empty.
  config().driveZ = host_ + "/z";
  EXPECT_EQ(PathMap::fromHost(host_ + "/data/drive_c/x"), u"C:\\x");
  EXPECT_EQ(PathMap::fromHost(host_ + "/data/drive_c"), u"C:\\");
  // The prefix has to end at a component boundary: "drive_cx" begins with the text "drive_c" but
  // is another folder. A host path on no drive gives an empty string, and callers must check for
  // that.
  EXPECT_EQ(PathMap::fromHost(host_ + "/data/drive_cx/y"), u"");
  EXPECT_EQ(PathMap::fromHost(host_ + "/zz/f"), u"");
  EXPECT_EQ(PathMap::fromHost(host_ + "/z/f"), u"Z:\\f");
}

TEST_F(PathMapTest, AmongSpellingsThatDifferOnlyInCaseTheFirstInByteOrderWins) {
  put("Dir/readme.TXT", "lower case");
  put("Dir/README.txt", "UP");
  put("Dir/ReadMe.txt", "mix");
  // Asked in a fourth spelling: "README.txt" sorts first ('E' < 'e').
  EXPECT_EQ(PathMap::toHost(win(u"dir\\Readme.Txt"))->string(), host_ + "/Dir/README.txt");
  // No file is spelled "readme.txt", so the byte-order rule picks README.txt, whose content "UP"
  // has 2 bytes. The other two hold 10 and 3.
  EXPECT_EQ(files::size(win(u"DIR\\readme.txt")), 2);
  EXPECT_EQ(files::size(win(u"Dir\\readme.TXT")), 10);  // an exact spelling is taken as it is
}

TEST_F(PathMapTest, CurrentFolderAndModulePath) {
  // The trailing backslash is dropped when the folder is stored, as the next check shows.
  ASSERT_TRUE(setCurrentFolder(win_ + u"\\"));
  EXPECT_EQ(currentFolder(), win_);
  put("sub/f.txt", "x");
  // A relative folder is resolved against the current one, and without regard to case: "SUB" finds
  // "sub".
  ASSERT_TRUE(setCurrentFolder(u"SUB"));
  EXPECT_EQ(files::size(u".\\F.TXT"), 1);
  EXPECT_FALSE(setCurrentFolder(u"nowhere"));
  EXPECT_FALSE(setCurrentFolder(u".\\f.txt"));  // a file is no folder

  std::u16string module = moduleFileName();
  ASSERT_GE(module.size(), 3u);
  EXPECT_EQ(module.substr(0, 3), u"Z:\\");
  // Ties the test to the name of the test program; renaming that target means changing this text.
  EXPECT_NE(module.find(u"plat_fs_tests"), std::u16string::npos);
  EXPECT_TRUE(files::isFile(module));
}

using FilesTest = TempFolder;

TEST_F(FilesTest, ReadWriteSeekWithSixtyFourBitOffsets) {
  auto f = File::open(win(u"big.bin"), File::Mode::CreateReadWrite);
  ASSERT_TRUE(f);
  const int64_t far = 5'000'000'000LL;  // beyond 32 bits; sparse on the host
  // Seeking past the end is allowed, and the write there extends the file. Cut to 32 bits, the
  // offset would become 705032704, and the size check below would fail.
  ASSERT_TRUE(f->seek(far));
  ASSERT_TRUE(f->write("tail", 4));
  EXPECT_EQ(f->size(), far + 4);
  ASSERT_TRUE(f->seek(-4, File::Origin::End));
  EXPECT_EQ(f->tell(), far);
  char buf[8] = {};
  // Eight bytes are asked for but only four are left before the end, so a short count is the
  // normal result and no error.
  EXPECT_EQ(f->read(buf, sizeof buf), 4u);
  EXPECT_EQ(std::string(buf, 4), "tail");
  // Positioned access leaves the position alone.
  ASSERT_TRUE(f->writeAt(1, "AB", 2));
  EXPECT_EQ(f->readAt(far, buf, 8), 4u);
  // Still where the read() above ended; neither writeAt() nor readAt() moved it.
  EXPECT_EQ(f->tell(), far + 4);
  ASSERT_EQ(f->readAt(0, buf, 4), 4u);
  // Bytes 0 and 3 were never written and read as zero. The length is given because a string built
  // from the literal alone would stop at the first NUL and be empty.
  EXPECT_EQ(std::string(buf, 4), std::string("\0AB\0", 4));
  ASSERT_TRUE(f->seek(2));
  // The file is cut at the current position, so the seek to 2 decides the new size.
  ASSERT_TRUE(f->truncate());
  EXPECT_EQ(f->size(), 2);
  EXPECT_TRUE(f->flush());

  // Open modes.
  EXPECT_FALSE(File::open(win(u"none.bin"), File::Mode::Read));
  EXPECT_FALSE(File::open(win(u"big.bin"), File::Mode::CreateNew));
  EXPECT_FALSE(File::open(win(u"missing\\folder\\x.rep"), File::Mode::CreateAlways));
  EXPECT_FALSE(File::open(win_, File::Mode::Read));  // a folder is no file
  auto a = File::open(win(u"log.txt"), File::Mode::Append);
  ASSERT_TRUE(a);
  a->write("one ", 4);
  // Closes the file, so the second open shows that Append keeps the earlier content and adds after
  // it.
  a.reset();
  a = File::open(win(u"log.txt"), File::Mode::Append);
  a->write("two", 3);
  EXPECT_EQ(get("log.txt"), "one two");
}

TEST_F(FilesTest, CStreamsReadWriteAndSeek) {
  std::FILE* f = files::openStd(win(u"Replay.rep"), "w+b");
  ASSERT_TRUE(f);
  EXPECT_EQ(std::fwrite("0123456789", 1, 10, f), 10u);
  ASSERT_EQ(fseeko(f, 5'000'000'000LL, SEEK_SET), 0);
  EXPECT_EQ(std::fwrite("end", 1, 3, f), 3u);
  EXPECT_EQ(ftello(f), 5'000'000'003LL);
  // C requires a seek or a flush between writing and reading on one stream, so this call does more
  // than move to offset 4.
  ASSERT_EQ(fseeko(f, 4, SEEK_SET), 0);
  char buf[3];
  EXPECT_EQ(std::fread(buf, 1, 3, f), 3u);
  EXPECT_EQ(std::string(buf, 3), "456");
  EXPECT_EQ(std::fclose(f), 0);
  // Checked only after fclose(), since until then the last bytes may still sit in the stream's
  // buffer.
  EXPECT_EQ(files::size(win(u"replay.REP")), 5'000'000'003LL);

  std::FILE* a = files::openStd(win(u"replay.rep"), "ab");
  ASSERT_TRUE(a);
  std::fputs("!", a);
  std::fclose(a);
  EXPECT_EQ(files::size(win(u"replay.rep")), 5'000'000'004LL);
  // "x" asks for a new file, and this one exists; the lookup ignores case, so "replay.rep" meets
  // "Replay.rep".
  EXPECT_FALSE(files::openStd(win(u"replay.rep"), "wxb"));
  EXPECT_FALSE(files::openStd(win(u"none.rep"), "rb"));
  EXPECT_FALSE(files::openStd(win(u"no\\folder.rep"), "wb"));
}

TEST_F(FilesTest, FilesAreSharedBetweenOpenHandles) {
  auto w = File::open(win(u"Log.htm"), File::Mode::CreateAlways);
  auto r = File::open(win(u"log.htm"), File::Mode::Read);
  ASSERT_TRUE(w && r);
  w->write("<html>", 6);
  char buf[6];
  // The reader was opened before anything was written. It sees the bytes at once because File
  // keeps no buffer on either side.
  EXPECT_TRUE(r->readExact(buf, 6));
  EXPECT_EQ(std::string(buf, 6), "<html>");
}

TEST_F(FilesTest, RemoveRefusesReadOnlyFilesFoldersAndRunningPrograms) {
  put("ro.txt", "x");
  ASSERT_TRUE(files::setReadOnly(win(u"ro.txt"), true));
  EXPECT_TRUE(files::isReadOnly(win(u"ro.txt")));
  // On a POSIX host, deleting a file depends on the permissions of its folder and not on its own,
  // so remove() has to check for read-only itself.
  EXPECT_FALSE(files::remove(win(u"ro.txt")));
  EXPECT_FALSE(File::open(win(u"ro.txt"), File::Mode::ReadWrite));
  EXPECT_FALSE(files::openStd(win(u"ro.txt"), "ab"));
  EXPECT_TRUE(File::open(win(u"ro.txt"), File::Mode::Read));
  ASSERT_TRUE(files::setReadOnly(win(u"ro.txt"), false));
  EXPECT_TRUE(files::remove(win(u"RO.TXT")));
  EXPECT_FALSE(files::exists(win(u"ro.txt")));
  EXPECT_FALSE(files::remove(win(u"ro.txt")));

  fs::create_directories(host_ + "/dir");
  EXPECT_FALSE(files::remove(win(u"dir")));
  EXPECT_TRUE(files::removeFolder(win(u"DIR")));

  // This test program is running: its file is "in use".
  EXPECT_FALSE(files::remove(moduleFileName()));
  EXPECT_TRUE(files::exists(moduleFileName()));
  EXPECT_FALSE(File::open(moduleFileName(), File::Mode::ReadWrite));
  EXPECT_TRUE(File::open(moduleFileName(), File::Mode::Read));
  EXPECT_FALSE(files::exists(u""));
}

TEST_F(FilesTest, ReplacePutsTheFileInThePlaceOfAnotherButNotOfAFolderOrAReadOnlyFile) {
  put("new.tmp", "NEW");
  put("Old.dat", "OLD");
  EXPECT_TRUE(files::replace(win(u"new.tmp"), win(u"old.dat")));  // found whatever its case
  // The content is the new file's, but the name keeps the case of the file that was replaced.
  EXPECT_EQ(get("Old.dat"), "NEW");
  EXPECT_FALSE(files::exists(win(u"new.tmp")));
  put("new.tmp", "N2");
  EXPECT_TRUE(files::replace(win(u"new.tmp"), win(u"fresh.dat")));  // no file there yet
  EXPECT_EQ(get("fresh.dat"), "N2");

  put("new.tmp", "N3");
  ASSERT_TRUE(files::makeFolder(win(u"dir")));
  EXPECT_FALSE(files::replace(win(u"new.tmp"), win(u"dir")));
  ASSERT_TRUE(files::setReadOnly(win(u"fresh.dat"), true));
  // A POSIX rename would replace a read-only target without complaint, so this refusal must be
  // made before the files are swapped.
  EXPECT_FALSE(files::replace(win(u"new.tmp"), win(u"fresh.dat")));
  EXPECT_EQ(get("fresh.dat"), "N2");
  ASSERT_TRUE(files::setReadOnly(win(u"fresh.dat"), false));

  // Created only here so that the fault starts from cleared state; its destructor clears again at
  // the end of the test.
  files::FaultScope faults;
  files::failNth(files::Op::Rename, 1);
  EXPECT_FALSE(files::replace(win(u"new.tmp"), win(u"fresh.dat")));
  EXPECT_EQ(get("fresh.dat"), "N2");
  // The same call succeeds on the second try: the failure left new.tmp in place, and a fault
  // planned without a mode strikes once.
  EXPECT_TRUE(files::replace(win(u"new.tmp"), win(u"fresh.dat")));
  EXPECT_EQ(get("fresh.dat"), "N3");
}

TEST_F(FilesTest, RenameNeverReplacesAnExistingFile) {
  put("a.txt", "A");
  put("b.txt", "B");
  // The target is looked up without regard to case, so B.TXT is the existing b.txt. A plain POSIX
  // rename would have seen a free name.
  EXPECT_FALSE(files::rename(win(u"a.txt"), win(u"B.TXT")));
  EXPECT_EQ(get("b.txt"), "B");
  EXPECT_TRUE(files::rename(win(u"a.txt"), win(u"c.txt")));
  EXPECT_EQ(get("c.txt"), "A");
  EXPECT_FALSE(files::exists(win(u"a.txt")));
  // A change of case of the same file is allowed.
  EXPECT_TRUE(files::rename(win(u"c.txt"), win(u"C.txt")));
  EXPECT_EQ(files::list(win_, u"c.*", files::ListKind::FilesOnly), std::vector<std::u16string>{u"C.txt"});
  EXPECT_FALSE(files::rename(win(u"gone.txt"), win(u"d.txt")));
  EXPECT_FALSE(files::rename(win(u"C.txt"), win(u"nofolder\\d.txt")));

  EXPECT_FALSE(files::copy(win(u"C.txt"), win(u"b.txt"), true));
  EXPECT_TRUE(files::copy(win(u"C.txt"), win(u"b.txt"), false));
  EXPECT_EQ(get("b.txt"), "A");
  // Opening the target for writing would empty the source before it was read, so the call must
  // notice that both spellings name one file. The content check after it guards this.
  EXPECT_FALSE(files::copy(win(u"b.txt"), win(u"B.TXT"), false));  // onto itself
  EXPECT_EQ(get("b.txt"), "A");
}

TEST_F(FilesTest, FoldersAreMadeOneLevelAtATime) {
  EXPECT_TRUE(files::makeFolder(win(u"a")));
  EXPECT_FALSE(files::makeFolder(win(u"A")));  // exists (another spelling)
  // The parent x is missing and is not made on the way.
  EXPECT_FALSE(files::makeFolder(win(u"x\\y")));
  EXPECT_TRUE(files::makeFolder(win(u"A\\b")));
  EXPECT_TRUE(fs::is_directory(host_ + "/a/b"));
  EXPECT_TRUE(files::isFolder(win(u"a\\B")));
}

TEST_F(FilesTest, ListsInNtfsOrderWithMasksAndKinds) {
  // The names are chosen to tell orders apart: plain byte order would put Zed.frp before b.frp,
  // and lower-cased order would put _x.frp before the letters. A.frp precedes a1.FRP because '.'
  // sorts below '1'.
  for (auto n : {"b.frp", "A.frp", "_x.frp", "a1.FRP", "Zed.frp", "c.txt", ".hidden.frp"}) put(n, "");
  for (auto n : {"sub", ".git", "Other"}) fs::create_directories(host_ + "/" + n);
  using K = files::ListKind;
  // Upper-cased ordinal: '.' < digits < letters < '_'.
  EXPECT_EQ(
      files::list(win_, u"*.frp", K::FilesOnly),
      (std::vector<std::u16string>{u".hidden.frp", u"A.frp", u"a1.FRP", u"b.frp", u"Zed.frp", u"_x.frp"}));
  EXPECT_EQ(files::list(win_, u"*", K::FoldersOnly), (std::vector<std::u16string>{u"Other", u"sub"}));
  EXPECT_EQ(files::list(win_, u"?.*", K::All).size(), 3u);  // A.frp, b.frp, c.txt
  // Seven files and three folders. "*.*" also takes names without a dot, such as sub, and kind All
  // keeps .git, which FoldersOnly leaves out.
  EXPECT_EQ(files::list(win_, u"*.*", K::All).size(), 10u);
  EXPECT_TRUE(files::list(win(u"missing"), u"*", K::All).empty());

  struct Case {
    std::u16string name, mask;
    bool match;
  } masks[] = {
      {u"abc.ini", u"*.INI", true}, {u"abc.ini", u"a?c.*", true},
      {u"abc", u"*.ini", false},    {u"a.b.c", u"*.c", true},
      {u"x", u"?", true},           {u"xy", u"?", false},
      {u"CHS.ini", u"*", true},     {u"", u"*", true},
  };
  // For a.b.c against *.c the star must be able to run past the first dot, so a matcher that stops
  // at the first fit would fail. In a?c.* the '?' takes the b and the star takes "ini".
  for (const auto& c : masks) EXPECT_EQ(files::maskMatches(c.name, c.mask), c.match) << utf16ToUtf8(c.name);
}

TEST_F(FilesTest, FaultInjectionInterruptsTheNthOperation) {
  files::FaultScope scope;
  files::failNth(files::Op::Write, 2);
  auto f = File::open(win(u"p.dat"), File::Mode::CreateAlways);
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->write("1", 1));
  EXPECT_FALSE(f->write("2", 1));  // the second write fails
  EXPECT_TRUE(f->write("3", 1));   // once only
  f.reset();
  // The failed write put nothing in the file and did not move the position, so "3" follows "1"
  // directly.
  EXPECT_EQ(get("p.dat"), "13");
  // The failed attempt counts too. A test that interrupts an update at each step in turn relies on
  // that count.
  EXPECT_EQ(files::operationCount(files::Op::Write), 3);

  // A crash at the first rename: every later change fails, reading still works.
  files::clearFaults();
  files::failNth(files::Op::Rename, 1, files::FaultMode::Crash);
  EXPECT_FALSE(files::rename(win(u"p.dat"), win(u"q.dat")));
  EXPECT_FALSE(files::remove(win(u"p.dat")));
  EXPECT_FALSE(File::open(win(u"new.dat"), File::Mode::CreateAlways));
  EXPECT_FALSE(files::makeFolder(win(u"d")));
  // The crash stops changes only, so a test can look at what the interrupted update left behind.
  EXPECT_EQ(files::readAll(win(u"p.dat"))->size(), 2u);
  files::clearFaults();
  EXPECT_TRUE(files::rename(win(u"p.dat"), win(u"q.dat")));

  files::failNth(files::Op::Open, 1);
  EXPECT_FALSE(files::openStd(win(u"q.dat"), "rb"));
  std::FILE* fp = files::openStd(win(u"q.dat"), "rb");
  ASSERT_TRUE(fp);
  std::fclose(fp);
  // C streams go through the same operations: a failed write shows when the buffer is flushed.
  files::failNth(files::Op::Write, 1);
  std::FILE* w = files::openStd(win(u"s.dat"), "wb");
  ASSERT_TRUE(w);
  // Three bytes fit in the stream's buffer, so fwrite() reports success although nothing has
  // reached the file yet. Code using openStd() must check fflush() or fclose() to learn of a
  // failed write.
  EXPECT_EQ(std::fwrite("abc", 1, 3, w), 3u);
  EXPECT_NE(std::fflush(w), 0);
  std::fclose(w);
  EXPECT_EQ(get("s.dat"), "");

  files::failNth(files::Op::Flush, 1);
  auto g = File::open(win(u"q.dat"), File::Mode::ReadWrite);
  EXPECT_FALSE(g->flush());
  EXPECT_TRUE(g->flush());
}

using ProfileTest = TempFolder;

TEST_F(ProfileTest, ReadsWithTheProfileRules) {
  put("t.ini",
      "; comment\r\n"
      "[Video]\r\n"
      "  ScreenWidth =  1024  \r\n"
      "screenwidth=800\r\n"
      "Quoted=\"  spaced  \"\r\n"
      "Single='x'\r\n"
      "Half=\"open\r\n"
      "OneQuote=\"\r\n"
      "Mixed=\"a'\r\n"
      "NoValue\r\n"
      "Empty=\r\n"
      "[ video ]\r\n"
      "Late=1\r\n"
      "[Lng]\r\n"
      "Long=abcdefghij\r\n");
  std::u16string f = win(u"T.INI");
  struct Case {
    std::u16string section, key, def;
    // Capacity counts the terminating NUL as a Windows buffer size does: 4 leaves room for "abc",
    // while 1 and 0 both give an empty result. The limit applies to the default text as well.
    size_t cap;
    std::u16string want;
  } cases[] = {
      {u"video", u"SCREENWIDTH", u"914", 256, u"1024"},  // first match, trimmed, case ignored
      {u"Video", u"Quoted", u"", 256, u"  spaced  "},    // quotes removed, inside kept
      {u"Video", u"Single", u"", 256, u"x"},
      {u"Video", u"Half", u"", 256, u"\"open"},
      {u"Video", u"OneQuote", u"", 256, u"\""},
      {u"Video", u"Mixed", u"", 256, u"\"a'"},
      {u"Video", u"NoValue", u"d", 256, u""},
      {u"Video", u"Empty", u"d", 256, u""},
      {u"Video", u"Late", u"d", 256, u"d"},   // only the first [Video] is searched
      {u" Lng ", u" Long ", u"", 4, u"abc"},  // cut to capacity - 1
      {u"Lng", u"Long", u"", 1, u""},
      {u"Lng", u"Long", u"", 0, u""},
      {u"Lng", u"Missing", u"E_rr_oR  ", 512, u"E_rr_oR"},  // default without trailing blanks
      {u"Lng", u"Missing", u"default", 4, u"def"},
      {u"Nope", u"Long", u"914", 256, u"914"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Profile::read(f, c.section, c.key, c.def, c.cap), c.want)
        << utf16ToUtf8(c.section) << "/" << utf16ToUtf8(c.key);
  EXPECT_EQ(Profile::read(win(u"missing.ini"), u"a", u"b", u"dflt", 256), u"dflt");
  EXPECT_EQ(Profile::readInt(f, u"Video", u"ScreenWidth", 7), 1024);
  // An empty value gives the default, but text that does not start with a number, as in the next
  // check, gives 0.
  EXPECT_EQ(Profile::readInt(f, u"Video", u"Empty", 7), 7);
  EXPECT_EQ(Profile::readInt(f, u"Video", u"Quoted", 7), 0);
  EXPECT_EQ(Profile::readInt(f, u"Video", u"Missing", -3), -3);
  // The second spelling of ScreenWidth is not listed again, and Late is missing because it stands
  // under the repeated [ video ], which counts as the same section.
  EXPECT_EQ(Profile::keys(f, u"VIDEO"),
            (std::vector<std::u16string>{u"ScreenWidth", u"Quoted", u"Single", u"Half", u"OneQuote", u"Mixed",
                                         u"NoValue", u"Empty"}));
  EXPECT_EQ(Profile::sections(f), (std::vector<std::u16string>{u"Video", u"Lng"}));
}

TEST_F(ProfileTest, WritesInPlaceAndKeepsEverythingElse) {
  put("s.ini", "; keep me\n[Video]\nScreenWidth=800\nFullScreen=0\n\n[Sound]\nenable=1\n");
  std::u16string f = win(u"s.ini");
  // Only the value is replaced; the key keeps the spelling it has in the file, not the caller's.
  EXPECT_TRUE(Profile::write(f, u"video", u"SCREENWIDTH", u"1024"));
  // A new key goes after the last key of its section and before the blank line, so the gap between
  // sections stays where it was.
  EXPECT_TRUE(Profile::write(f, u"Video", u"Adapter", u"0"));
  EXPECT_TRUE(Profile::write(f, u"Options", u"Language", u"CHS"));
  EXPECT_EQ(get("s.ini"),
            "; keep me\n[Video]\nScreenWidth=1024\nFullScreen=0\nAdapter=0\n\n[Sound]\nenable=1\n"
            "[Options]\nLanguage=CHS\n");
  EXPECT_EQ(Profile::read(f, u"options", u"language", u"", 256), u"CHS");

  EXPECT_TRUE(Profile::removeKey(f, u"VIDEO", u"fullscreen"));
  EXPECT_TRUE(Profile::removeSection(f, u"sound"));
  EXPECT_EQ(get("s.ini"), "; keep me\n[Video]\nScreenWidth=1024\nAdapter=0\n\n[Options]\nLanguage=CHS\n");

  // A file without a final line end, and a missing file: created with CR LF.
  put("n.ini", "[a]\nk=v");
  // The last line has no line end, so one must be added first, or the new key would run on into
  // "k=v". It is LF, like the rest of the file.
  EXPECT_TRUE(Profile::write(win(u"n.ini"), u"a", u"k2", u"v2"));
  EXPECT_EQ(get("n.ini"), "[a]\nk=v\nk2=v2\n");
  EXPECT_TRUE(Profile::write(win(u"new.ini"), u"Windows", u"LastF2", u"1"));
  EXPECT_EQ(get("new.ini"), "[Windows]\r\nLastF2=1\r\n");
  EXPECT_FALSE(Profile::write(win(u"missing\\x.ini"), u"a", u"b", u"c"));

  // Text with line breaks cannot add lines of its own.
  EXPECT_TRUE(Profile::write(win(u"n.ini"), u"a", u"name", u"x\r\n[b]\r\nadmin=1"));
  // The value is cut at its first line break, leaving "x". Otherwise the rest would be read back
  // as a section and a key.
  EXPECT_EQ(get("n.ini"), "[a]\nk=v\nk2=v2\nname=x\n");
  EXPECT_FALSE(Profile::write(win(u"n.ini"), u"a", u"", u"v"));

  put("ro.ini", "[a]\nk=v\n");
  files::setReadOnly(win(u"ro.ini"), true);
  EXPECT_FALSE(Profile::write(win(u"ro.ini"), u"a", u"k", u"w"));
  EXPECT_EQ(get("ro.ini"), "[a]\nk=v\n");
}

TEST_F(ProfileTest, KeepsTheFileEncoding) {
  // UTF-16LE with BOM: read and written as UTF-16LE.
  std::u16string text = u"[lng]\r\nHello=你好\r\n";
  std::string bytes = "\xFF\xFE";
  // Writes each unit low byte first by hand, so the expected bytes do not depend on the conversion
  // code under test.
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  put("u16.ini", bytes);
  std::u16string f = win(u"u16.ini");
  EXPECT_EQ(Profile::read(f, u"LNG", u"hello", u"", 512), u"你好");
  EXPECT_TRUE(Profile::write(f, u"lng", u"Bye", u"再见"));
  std::string after = get("u16.ini");
  // The old bytes, BOM included, must be an unchanged prefix. That holds because [lng] is the last
  // section, so the new key lands at the end.
  ASSERT_EQ(after.compare(0, bytes.size(), bytes), 0);
  std::u16string added = u"Bye=再见\r\n";
  std::string addedBytes;
  for (char16_t c : added) {
    addedBytes.push_back(static_cast<char>(c & 0xFF));
    addedBytes.push_back(static_cast<char>(c >> 8));
  }
  EXPECT_EQ(after.substr(bytes.size()), addedBytes);

  // ANSI in code page 936: Chinese keys and values in GBK, other lines byte for byte.
  config().ansiCodePage = 936;
  // The bytes after "bad=" are no valid text in this code page. Decoding and encoding the whole
  // file would alter them, so lines that are not being changed must be carried over as raw bytes.
  put("chs.ini", "[lng]\r\n\xC3\xFB=\xD6\xD0\xCE\xC4\r\nbad=\xFF\xFE\r\n");
  std::u16string g = win(u"chs.ini");
  EXPECT_EQ(Profile::read(g, u"lng", u"名", u"", 512), u"中文");
  EXPECT_TRUE(Profile::write(g, u"lng", u"名", u"英文"));
  EXPECT_EQ(get("chs.ini"), "[lng]\r\n\xC3\xFB=\xD3\xA2\xCE\xC4\r\nbad=\xFF\xFE\r\n");

  // UTF-8 with BOM stays UTF-8 with BOM.
  put("u8.ini", "\xEF\xBB\xBF[a]\nk=\xE4\xB8\xAD\n");
  EXPECT_EQ(Profile::read(win(u"u8.ini"), u"a", u"k", u"", 9), u"中");
  EXPECT_TRUE(Profile::write(win(u"u8.ini"), u"a", u"k", u"文"));
  EXPECT_EQ(get("u8.ini"), "\xEF\xBB\xBF[a]\nk=\xE6\x96\x87\n");
}

TEST_F(ProfileTest, SeesChangesMadeBehindItsBack) {
  // A file unchanged for a while is kept parsed; another writer's change of the same size
  // and even with the old modification time put back is still seen.
  put("c.ini", "[a]\nk=1\n");
  std::u16string f = win(u"c.ini");
  struct stat before;
  ASSERT_EQ(::stat((host_ + "/c.ini").c_str(), &before), 0);
  // Without the wait the file would count as freshly changed and not be kept parsed, and the test
  // would pass without trying the case it is for.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));  // past the racy window of the file clock
  EXPECT_EQ(Profile::read(f, u"a", u"k", u"", 8), u"1");
  EXPECT_EQ(Profile::read(f, u"a", u"k", u"", 8), u"1");
  {
    // Opening for both input and output keeps the content. Offset 6 is the '1': "[a]" and its line
    // end take 0 to 3, 'k' is 4 and '=' is 5.
    std::fstream out(host_ + "/c.ini", std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(6);
    out << '2';
  }
  // The access time is left alone and the modification time put back. Size and modification time
  // now match the kept copy, but the host's change time does not, as utimensat() cannot set it.
  timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, (host_ + "/c.ini").c_str(), times, 0), 0);
  EXPECT_EQ(Profile::read(f, u"a", u"k", u"", 8), u"2");
  EXPECT_TRUE(Profile::write(f, u"a", u"k", u"3"));
  EXPECT_EQ(Profile::read(f, u"a", u"k", u"", 8), u"3");
  fs::remove(host_ + "/c.ini");
  // A deleted file must give the default and not the value that was parsed before.
  EXPECT_EQ(Profile::read(f, u"a", u"k", u"gone", 8), u"gone");
}

TEST_F(ProfileTest, ConcurrentWritersLoseNoUpdate) {
  // The user-interface thread and the download worker both write settings and read texts.
  std::u16string f = win(u"shared.ini");
  // The prefixes keep the two threads' keys apart, so neither overwrites the other's on purpose.
  // Each key is read back at once, while the other thread may be rewriting the file.
  auto writer = [&](std::u16string prefix) {
    for (int i = 0; i < 40; ++i) {
      std::u16string key = prefix + utf8ToUtf16(std::to_string(i));
      EXPECT_TRUE(Profile::write(f, u"s", key, key));
      EXPECT_EQ(Profile::read(f, u"s", key, u"", 64), key);
    }
  };
  std::thread a(writer, u"a"), b(writer, u"b");
  a.join();
  b.join();
  // Two writers with 40 keys each. A write changes the file as a whole, so if two of them
  // overlapped between reading and writing, one key would vanish and the count would fall below
  // 80.
  EXPECT_EQ(Profile::keys(f, u"s").size(), 80u);
}

using RegistryTest = TempFolder;

TEST_F(RegistryTest, KeysAndValuesAreCaseInsensitiveAndPersist) {
  // Keeps the registry's files inside the test folder, so the test starts with no keys and
  // TearDown() deletes what it wrote.
  Registry::setFolder(host_ + "/reg");
  EXPECT_FALSE(Registry::readString(Hive::LocalMachine, u"SOFTWARE\\pnnt\\OVK", u"dllfile"));
  EXPECT_TRUE(Registry::writeString(Hive::LocalMachine, u"SOFTWARE\\PNNT\\kto", u"Path", u"Z:\\opt\\cvn"));
  EXPECT_TRUE(Registry::writeString(Hive::LocalMachine, u"SOFTWARE\\pnnt\\OVK", u"dllfile", u"C:\\x\\S.dll"));
  EXPECT_EQ(Registry::readString(Hive::LocalMachine, u"software\\PNNT\\ovk", u"DLLFILE"), u"C:\\x\\S.dll");
  EXPECT_FALSE(Registry::readString(Hive::CurrentUser, u"SOFTWARE\\pnnt\\OVK", u"dllfile"));
  // The parent was written as both PNNT and pnnt and is one key holding both children. Subkeys
  // keep their own spelling, and kto comes before OVK, which plain byte order would reverse.
  EXPECT_EQ(Registry::subkeys(Hive::LocalMachine, u"Software\\pnnt"),
            (std::vector<std::u16string>{u"kto", u"OVK"}));

  // The value has an empty name and holds a tab, a backslash and a line feed, characters that a
  // text-based store would have to escape to read back unchanged.
  EXPECT_TRUE(Registry::writeString(Hive::ClassesRoot, u"CLSID\\{1}\\InprocServer32", u"", u"a\tb\\c\n",
                                    RegType::ExpandSz));
  auto raw = Registry::read(Hive::ClassesRoot, u"clsid\\{1}\\inprocserver32", u"");
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->type, RegType::ExpandSz);
  EXPECT_EQ(raw->data.size(), 14u);  // six units and the NUL, UTF-16LE
  EXPECT_EQ(Registry::readString(Hive::ClassesRoot, u"CLSID\\{1}\\InprocServer32", u""), u"a\tb\\c\n");

  EXPECT_TRUE(Registry::writeDword(Hive::CurrentUser, u"a", u"n", 0xDEADBEEF));
  EXPECT_EQ(Registry::readDword(Hive::CurrentUser, u"A", u"N"), 0xDEADBEEFu);
  EXPECT_TRUE(Registry::deleteValue(Hive::CurrentUser, u"a", u"N"));
  EXPECT_FALSE(Registry::readDword(Hive::CurrentUser, u"a", u"n"));
  // Deleting the last value leaves the key itself in place.
  EXPECT_TRUE(Registry::keyExists(Hive::CurrentUser, u"a"));

  // Removes the key with everything below it, but not its parent. A second call finds nothing and
  // returns false.
  EXPECT_TRUE(Registry::deleteTree(Hive::ClassesRoot, u"clsid\\{1}"));
  EXPECT_FALSE(Registry::keyExists(Hive::ClassesRoot, u"CLSID\\{1}\\InprocServer32"));
  EXPECT_TRUE(Registry::keyExists(Hive::ClassesRoot, u"CLSID"));
  EXPECT_FALSE(Registry::deleteTree(Hive::ClassesRoot, u"CLSID\\{1}"));
  Registry::setFolder("");
}

}  // namespace
}  // namespace plat
