// Tests of the package record: byte layout, name scrambling and package-name checks.
#include <gtest/gtest.h>

#include "client/cvn/engine/package/PatchEntry.h"
#include "include/common/ProtocolConstants.h"

namespace Vorn {
namespace {

// The tests start from a zeroed record or a plain name and check the exact bytes and answers the
// package code relies on. The first fills the fields with distinct values, writes the record out
// and reads it back; the next scrambles a name and undoes it. The last two cover the name helpers
// with which zPak::AddFromArchive finds a record's content and refuses paths outside the package
// tree.
TEST(PatchEntry, StoresFieldsAtTheirFileOffsets) {
  PatchEntry e = MakeZeroEntry();
  e.SetName("\\UI\\Default\\Loginsd.xml");
  e.deleted = 1;
  for (int i = 0; i < 20; ++i) e.sha1[i] = static_cast<uint8_t>(0xA0 + i);
  e.padding[0] = 0x5C;
  e.padding[5] = 0x7E;
  e.dataStart = 0x0102030405060708;
  // Stored as FE followed by seven FF bytes, so a sign or width lost on the way would show.
  e.dataEnd = -2;

  uint8_t b[296];
  EntryToBytes(e, b);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 23), "\\UI\\Default\\Loginsd.xml");
  EXPECT_EQ(b[23], 0);
  EXPECT_EQ(b[252], 0);
  EXPECT_EQ(b[253], 1);
  // The hash fills bytes 254 to 273 and the six padding bytes end at 279, which puts both 64-bit
  // offsets on a multiple of 8.
  EXPECT_EQ(b[254], 0xA0);
  EXPECT_EQ(b[273], 0xA0 + 19);
  EXPECT_EQ(b[274], 0x5C);
  EXPECT_EQ(b[279], 0x7E);
  const uint8_t start[8] = {8, 7, 6, 5, 4, 3, 2, 1};
  EXPECT_EQ(std::memcmp(b + 280, start, 8), 0);
  for (int i = 288; i < 296; ++i) EXPECT_EQ(b[i], i == 288 ? 0xFE : 0xFF);

  PatchEntry back = EntryFromBytes(b);
  EXPECT_EQ(std::memcmp(&back, &e, sizeof e), 0);
}

TEST(PatchEntry, ScramblingShiftsOnlyPositiveBytesAndIsUndone) {
  PatchEntry e = MakeZeroEntry();
  // A name with a byte of 0x7F and two bytes with the high bit set (UTF-8 of 星).
  e.SetName("\\Pic\\\x7F\xE6\x98\x9F.spt");
  PatchEntry s = e;
  ScrambleName(s);
  EXPECT_EQ(static_cast<uint8_t>(s.name[0]), cvn::ShiftIndexNameByte('\\'));
  EXPECT_NE(s.name[0], '\\');
  EXPECT_EQ(static_cast<uint8_t>(s.name[5]), cvn::ShiftIndexNameByte(0x7F));
  // A result with the high bit set would look like a byte that scrambling leaves alone and could
  // not be shifted back.
  EXPECT_LT(static_cast<uint8_t>(s.name[5]), 0x80);
  EXPECT_EQ(static_cast<uint8_t>(s.name[6]), 0xE6);  // high bit: unchanged
  EXPECT_EQ(s.name[20], 0);                          // padding zeros: unchanged
  UnscrambleName(s);
  EXPECT_EQ(s.Name(), e.Name());
  EXPECT_EQ(std::memcmp(&s, &e, sizeof e), 0);
}

TEST(PatchEntry, NameWithoutTerminatorIsReadToTheFieldEnd) {
  PatchEntry e = MakeZeroEntry();
  std::memset(e.name, 'a', sizeof e.name);
  EXPECT_EQ(e.Name().size(), 253u);
  e.SetName(std::string(400, 'b'));  // cut so that a terminator remains
  EXPECT_EQ(e.Name(), std::string(252, 'b'));
}

TEST(PatchEntry, FilePartOfNames) {
  EXPECT_EQ(NameFilePart("\\UI\\Default\\x.xml"), "x.xml");
  EXPECT_EQ(NameFilePart("dir/y.spt"), "y.spt");
  EXPECT_EQ(NameFilePart("plain"), "plain");
  EXPECT_EQ(NameFilePart("\\UI\\"), "");
}

TEST(PatchEntry, SafePackageNames) {
  struct Case {
    const char* name;
    bool safe;
  } cases[] = {
      {"\\UI\\Default\\Loginsd.xml", true},
      {"\\a", true},
      {"\\Pic\\\xE6\x98\x9F.spt", true},
      {"", false},
      {"\\", false},
      {"UI\\x.xml", false},  // no leading backslash
      {"\\UI\\..\\..\\etc\\passwd", false},
      {"\\..", false},
      {"\\UI\\.\\x", false},
      {"\\UI\\\\x", false},  // empty part
      {"\\UI\\x\\", false},  // trailing separator
      {"\\C:\\x", false},
      {"C:\\Windows\\x", false},
      {"\\UI/../x", false},
      {"\\UI\\a\tb", false},
  };
  // The name is printed on failure, since the cases share this one line.
  for (const auto& c : cases) EXPECT_EQ(IsSafePackageName(c.name), c.safe) << c.name;
}

}  // namespace
}  // namespace Vorn
