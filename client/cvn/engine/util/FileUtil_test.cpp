// Tests of the path helpers, folder creation and listing, and the file digest.
#include "client/cvn/engine/util/FileUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/engine/util/testing/TempProgramDir.h"
#include "platform/core/Config.h"

namespace Vorn {

namespace {

// Checks the path helpers on literal paths, and the folder, listing and digest functions on real
// files in a temporary program folder. While a TempProgramDir exists, GetProgramDir returns its
// folder, which is how relative paths are anchored in a known place. Files are created through its
// host-side helpers and then read back through Windows-style paths, so the mapping between the two
// is exercised as well.
std::string Hex(const uint8_t* d) {
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < 20; ++i) {
    // High half first, so the byte 0xa9 becomes "a9" and the text reads like a usual digest.
    s.push_back(kHex[d[i] >> 4]);
    s.push_back(kHex[d[i] & 15]);
  }
  return s;
}

TEST(PathText, SeparatorsAndDots) {
  struct Case {
    std::u16string path;
    bool folder, ext;
    std::u16string name;
  } names[] = {
      {u"\\UI\\Default\\x.xml", true, false, u"x.xml"},
      {u"\\UI\\Default\\x.xml", true, true, u"x"},
      {u"\\UI\\Default\\x.xml", false, true, u"\\UI\\Default\\x"},
      {u"\\UI\\Default\\x.xml", false, false, u"\\UI\\Default\\x.xml"},
      {u"http://h/a/b.lst", true, false, u"b.lst"},  // slash when no backslash
      {u"a/b\\c.d/e", true, false, u"c.d/e"},        // the backslash wins
      {u"a.b\\name", true, true, u"name"},           // the folder's dot is not the name's
      {u"x.tar.gz", true, true, u"x.tar"},
      {u"noext", true, true, u"noext"},
      {u"dir\\", true, false, u""},
  };
  // Both forms of the helper must agree. The buffer is made anew for each case because
  // FileNamePart cuts the name inside it.
  for (const auto& c : names) {
    EXPECT_EQ(GetFileName(c.path, c.folder, c.ext), c.name) << std::string(c.path.begin(), c.path.end());
    // The zero fill also supplies the terminator that the copy below does not write.
    char16_t buf[kPathBufferSize] = {};
    std::copy(c.path.begin(), c.path.end(), buf);
    EXPECT_EQ(std::u16string(FileNamePart(buf, c.folder, c.ext)), c.name);
  }

  EXPECT_EQ(GetFolder(u"http://host/list/a/b.lst"), u"http://host/list/a/");
  EXPECT_EQ(GetFolder(u"\\Map\\1.stx"), u"\\Map\\");
  // Without a separator the whole path comes back, not an empty folder.
  EXPECT_EQ(GetFolder(u"plain"), u"plain");
  EXPECT_EQ(GetFolderA("http://host/a/b.lst"), "http://host/a/");
  EXPECT_EQ(GetFolderA("C:\\a\\b"), "C:\\a\\");

  std::u16string p = u"C:\\a\\b.txt";
  StripFileName(p);
  EXPECT_EQ(p, u"C:\\a\\");
  p = u"plain";
  StripFileName(p);
  EXPECT_EQ(p, u"plain");

  EXPECT_EQ(StripLeadingBackslash(u"\\Map\\1.stx"), u"Map\\1.stx");
  EXPECT_EQ(StripLeadingBackslash(u"Map\\1.stx"), u"Map\\1.stx");
  EXPECT_EQ(StripLeadingBackslash(u""), u"");
  EXPECT_EQ(StripTrailingBackslash(u"C:\\a\\"), u"C:\\a");
  EXPECT_EQ(StripTrailingBackslash(u"C:\\a"), u"C:\\a");

  p = u"x";
  EnsureLeadingBackslash(p);
  // The second call must change nothing: a backslash that is there already is not doubled.
  EnsureLeadingBackslash(p);
  EXPECT_EQ(p, u"\\x");
  p = u"";
  EnsureTrailingBackslash(p);
  EXPECT_EQ(p, u"\\");
  p = u"C:\\a";
  EnsureTrailingBackslash(p);
  EnsureTrailingBackslash(p);
  EXPECT_EQ(p, u"C:\\a\\");
}

TEST(PathText, LeadingBackslashInAFixedBuffer) {
  char16_t buf[kPathBufferSize];
  std::u16string_view src = u"Lng\\ENG.ini";
  std::copy(src.begin(), src.end(), buf);
  // The copied view has no terminator of its own, and the helper looks for one.
  buf[src.size()] = 0;
  EnsureLeadingBackslashInPlace(buf);
  EXPECT_EQ(std::u16string(buf), u"\\Lng\\ENG.ini");
  EnsureLeadingBackslashInPlace(buf);
  EXPECT_EQ(std::u16string(buf), u"\\Lng\\ENG.ini");

  // A full buffer keeps its terminator and loses its last character.
  char16_t small[5] = {u'a', u'b', u'c', u'd', 0};
  // Four characters and the terminator fill all 5 units, so the shift pushes out the "d".
  EnsureLeadingBackslashInPlace(small, 5);
  EXPECT_EQ(std::u16string(small), u"\\abc");
}

TEST(ProgramFolder, AnchorsRelativePaths) {
  TempProgramDir dir;
  EXPECT_EQ(GetProgramDir(), dir.win());
  EXPECT_EQ(dir.win().substr(1, 1), u":");
  // MakeAbsolutePath relies on this: it joins the folder with a path that begins with a backslash.
  EXPECT_NE(dir.win().back(), u'\\');

  std::u16string p = u"\\cvn";
  MakeAbsolutePath(p);
  EXPECT_EQ(p, dir.win() + u"\\cvn");
  p = u"cvn";
  MakeAbsolutePath(p);
  EXPECT_EQ(p, dir.win() + u"\\cvn");
  // A colon in second place marks a full path, which stays as it is.
  p = u"C:\\games\\cvn";
  MakeAbsolutePath(p);
  EXPECT_EQ(p, u"C:\\games\\cvn");
  p = u"";
  MakeAbsolutePath(p);
  EXPECT_EQ(p, dir.win() + u"\\");
}

TEST(ProgramFolder, RealFolderIsTheRunningProgramsFolder) {
  // No temporary folder is active here, so the result comes from the path of the running program.
  const std::u16string dir = GetProgramDir();
  ASSERT_GE(dir.size(), 2u);
  EXPECT_EQ(dir[1], u':');
  EXPECT_NE(dir.back(), u'\\');
  EXPECT_TRUE(FileExists(dir));
}

TEST(Folders, CreateEveryMissingLevel) {
  TempProgramDir dir;
  const std::u16string root = dir.win();
  EXPECT_TRUE(CreateFolderPath(root));  // exists already
  // Three levels are missing at once, and the trailing backslash must not matter.
  EXPECT_TRUE(CreateFolderPath(root + u"\\a\\b\\c\\"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.hostPath("a/b/c")));
  EXPECT_TRUE(CreateFolderPathA(WideToNarrow(root) + "\\a\\d"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.hostPath("a/d")));

  // A file in the way: the folder cannot exist afterwards.
  dir.write("f", "x");
  // "f" is a file, so nothing can be created below it, and the file itself must survive the
  // attempt.
  EXPECT_FALSE(CreateFolderPath(root + u"\\f\\g"));
  EXPECT_TRUE(FileExists(root + u"\\f"));
  EXPECT_TRUE(FileExists(root + u"\\a"));
  EXPECT_FALSE(FileExists(root + u"\\nothing"));
}

TEST(Folders, ListFilesOrFoldersByMask) {
  TempProgramDir dir;
  dir.write("Replays/b.frp", "1");
  dir.write("Replays/a.frp", "1");
  dir.write("Replays/notes.txt", "1");
  dir.write("Replays/sub.frp/x", "1");  // a folder whose name matches the mask
  dir.write("Replays/.hidden/x", "1");
  dir.write("Replays/Skin/x", "1");

  const std::u16string folder = dir.win() + u"\\Replays";
  auto files = ListFolder(folder, u"*.frp", false);
  // The listing comes in the order of the file system, so it is sorted before comparing.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::u16string>{folder + u"\\a.frp", folder + u"\\b.frp"}));

  // This folder ends in a backslash and the one above does not; the results must look alike, with
  // no doubled separator. The entry ".hidden" is left out because of its dot.
  auto folders = ListFolder(folder + u"\\", u"*", true);
  std::sort(folders.begin(), folders.end());
  EXPECT_EQ(folders, (std::vector<std::u16string>{folder + u"\\Skin", folder + u"\\sub.frp"}));

  EXPECT_TRUE(ListFolder(folder, u"*.none", false).empty());
  // A missing folder gives an empty list rather than an error.
  EXPECT_TRUE(ListFolder(dir.win() + u"\\missing", u"*", false).empty());
}

TEST(Folders, UserLanguageAbbreviationIsCutToFourCharacters) {
  plat::config().langAbbrev = u"CHS";
  EXPECT_EQ(GetUserLanguageAbbrev(), u"CHS");
  plat::config().langAbbrev = u"ABCDEF";
  EXPECT_EQ(GetUserLanguageAbbrev(), u"ABCD");
  // The configuration is shared by the whole program, so it is put back before other tests read
  // it.
  plat::resetConfig();
  EXPECT_FALSE(GetUserLanguageAbbrev().empty());
}

TEST(Digest, Sha1OfFilesAgainstKnownVectors) {
  TempProgramDir dir;
  dir.write("empty", "");
  dir.write("abc", "abc");
  // One million bytes: many 16384-byte blocks and a short last one.
  dir.write("million", std::string(1000000, 'a'));
  const std::string root = WideToNarrow(dir.win());
  // A million bytes are 61 full blocks of 16384 (999424 bytes) and a last one of 576, so this case
  // shows that the digest carries on across blocks and that only the bytes read are counted.
  struct Case {
    const char* file;
    const char* digest;
  } cases[] = {
      {"empty", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"million", "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const auto& c : cases) {
    uint8_t d[20] = {};
    EXPECT_EQ(FileSha1((root + "\\" + c.file).c_str(), d), 1);
    EXPECT_EQ(Hex(d), c.digest) << c.file;
  }
}

TEST(Digest, MissingFileLeavesTheBufferUnchanged) {
  TempProgramDir dir;
  uint8_t d[20];
  // A fill pattern that makes any write to the buffer visible.
  std::memset(d, 0xAB, sizeof d);
  EXPECT_EQ(FileSha1((WideToNarrow(dir.win()) + "\\missing.bin").c_str(), d), 0);
  EXPECT_TRUE(std::all_of(d, d + 20, [](uint8_t b) { return b == 0xAB; }));
  // A null path is refused before anything is opened.
  EXPECT_EQ(FileSha1(nullptr, d), 0);
}

TEST(Digest, StreamDigestCoversTheRestOfTheFile) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  std::fputs("xyzabc", f);
  // Skips "xyz", so only "abc" is hashed and the digest equals that of the file "abc" above.
  std::fseek(f, 3, SEEK_SET);
  uint8_t d[20];
  Sha1OfStream(f, d);
  // Sha1OfStream leaves the file open, so closing it is up to the caller.
  std::fclose(f);
  EXPECT_EQ(Hex(d), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

}  // namespace

}  // namespace Vorn
