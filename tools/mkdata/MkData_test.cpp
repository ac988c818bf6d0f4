// Tests of the data tool: packages from folder trees and reproducible patch archives.
#include <gtest/gtest.h>

#include <cstdlib>

#include "client/cvn/engine/package/Zip.h"
#include "client/cvn/engine/package/testing/TempFolder.h"
#include "client/cvn/engine/package/zPak.h"
#include "platform/core/Process.h"
#include "tools/mkdata/MkData.h"

namespace mkdata {
namespace {

using Vorn::testing::Bytes;
using Vorn::testing::TempFolder;

// Checks the writers by round trip: each test fills a temporary folder, runs the code under test
// on it, then reads the result back with the engine's zPak or Zip, or compares whole files byte
// for byte. Host paths go to the tool's functions and Win paths to the engine's readers. ASSERT
// guards the steps that later ones depend on.
TEST(MkData, PackagesAFolderTreeInNameOrderForTheEngine) {
  TempFolder dir;
  dir.Write("src/UI/Default/Loginsd.xml", Bytes("<login/>"));
  dir.Write("src/Pic/a.spt", Bytes("sprite"));
  dir.Write("src/Lng/ENG.ini", Bytes(""));
  ASSERT_TRUE(BuildPackage(dir.Host("src"), dir.Host("cvn")));
  // The contents follow the four leading bytes in name order, not in the order written above:
  // "\Pic\a.spt" sorts before "\UI\Default\Loginsd.xml".
  EXPECT_EQ(dir.Read("cvn.dat"), Bytes("DSP0sprite<login/>"));  // \Lng\ENG.ini is empty

  Vorn::zPak pak;
  ASSERT_TRUE(pak.Open(dir.Win("cvn")));
  EXPECT_EQ(pak.ListFiles(),
            (std::vector<std::string>{"\\Lng\\ENG.ini", "\\Pic\\a.spt", "\\UI\\Default\\Loginsd.xml"}));
  ByteBuffer out;
  plat::ExitTrap trap;
  ASSERT_TRUE(pak.GetFileAsStream("\\UI\\Default\\Loginsd.xml", out));
  EXPECT_EQ(out, Bytes("<login/>"));
  EXPECT_TRUE(pak.IsSameFile("\\Pic\\a.spt", MakeRecord("\\Pic\\a.spt", Bytes("sprite"))));
}

// Files are streamed into the package in pieces, and the records reach the index in
// batches: a file of several pieces and more records than one batch come out whole.
TEST(MkData, LargeFilesAndManyFilesArriveWhole) {
  TempFolder dir;
  // BuildPackage reads pieces of 1 << 20 bytes, so this file takes three full pieces and a last
  // one of 12345 bytes.
  ByteBuffer large(3 * (1 << 20) + 12345);
  uint32_t x = 1;
  // The fixed seed gives the same bytes on every run, and varied bytes make a lost or swapped
  // piece show. The shift takes higher bits because the low bits of such a generator repeat
  // quickly.
  for (auto& b : large) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);
  dir.Write("src/big/large.bin", large);
  constexpr int kSmall = 500;  // 500 records: more than two batches
  for (int i = 0; i < kSmall; ++i)
    dir.Write("src/s/" + std::to_string(i), Bytes("small " + std::to_string(i)));
  ASSERT_TRUE(BuildPackage(dir.Host("src"), dir.Host("cvn")));

  Vorn::zPak pak;
  ASSERT_TRUE(pak.Open(dir.Win("cvn")));
  // The small files and large.bin.
  EXPECT_EQ(pak.ListFiles().size(), kSmall + 1u);
  plat::ExitTrap trap;
  ByteBuffer out;
  ASSERT_TRUE(pak.GetFileAsStream("\\big\\large.bin", out));
  EXPECT_TRUE(out == large);
  // MakeRecord hashes the content in one call, whereas BuildPackage hashed it in pieces; the two
  // have to agree.
  EXPECT_TRUE(pak.IsSameFile("\\big\\large.bin", MakeRecord("\\big\\large.bin", large)));
  // Files are looked up by name, not by position, since names sort as text: "\s\10" comes before
  // "\s\2".
  for (int i = 0; i < kSmall; ++i) {
    const std::string name = "\\s\\" + std::to_string(i);
    ASSERT_TRUE(pak.GetFileAsStream(name, out));
    ASSERT_EQ(out, Bytes("small " + std::to_string(i))) << name;
    ASSERT_TRUE(pak.IsSameFile(name, MakeRecord(name, out))) << name;
  }
}

// The program builds the same package as the library.
TEST(MkData, TheProgramPackagesAFolderTree) {
  TempFolder dir;
  dir.Write("src/UI/Default/Loginsd.xml", Bytes("<login/>"));
  dir.Write("src/Pic/a.spt", Bytes("sprite"));
  ASSERT_TRUE(BuildPackage(dir.Host("src"), dir.Host("lib")));
  // The quotes keep a folder path with spaces as one shell argument; a path holding a single quote
  // would break the command.
  const std::string command =
      std::string(CVN_MKDATA) + " package '" + dir.Host("src") + "' '" + dir.Host("prog") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(dir.Read("prog.dat"), dir.Read("lib.dat"));
  EXPECT_EQ(dir.Read("prog.idx"), dir.Read("lib.idx"));
  // A missing source folder must give a non-zero exit status. The expected message is kept out of
  // the test output.
  EXPECT_NE(std::system((std::string(CVN_MKDATA) + " package '" + dir.Host("missing") + "' '" +
                         dir.Host("x") + "' 2>/dev/null")
                            .c_str()),
            0);
}

TEST(MkData, OutputIsReproducible) {
  TempFolder dir;
  dir.Write("src/b.txt", Bytes("b"));
  dir.Write("src/a/c.txt", Bytes("c"));
  ASSERT_TRUE(BuildPackage(dir.Host("src"), dir.Host("one")));
  ASSERT_TRUE(BuildPackage(dir.Host("src"), dir.Host("two")));
  EXPECT_EQ(dir.Read("one.dat"), dir.Read("two.dat"));
  EXPECT_EQ(dir.Read("one.idx"), dir.Read("two.idx"));

  ASSERT_TRUE(WritePatchArchive(dir.Host("1.ezp"), "\\UI\\x.xml", Bytes("x")));
  sleep(1);  // a different clock second must not change the archive
  ASSERT_TRUE(WritePatchArchive(dir.Host("2.ezp"), "\\UI\\x.xml", Bytes("x")));
  EXPECT_EQ(dir.Read("1.ezp"), dir.Read("2.ezp"));
}

TEST(MkData, PatchArchiveHoldsTheScrambledRecordAndTheContent) {
  TempFolder dir;
  ASSERT_TRUE(WritePatchArchive(dir.Host("p.ezp"), "\\UI\\Default\\x.xml", Bytes("content")));
  Vorn::Zip zip(dir.Win("p.ezp"));
  ASSERT_TRUE(zip.load());
  // Pins the member order too: WritePatchArchive puts the record ahead of the content.
  EXPECT_EQ(zip.ListMembers(u""), (std::vector<std::u16string>{u"x.xml.idx", u"x.xml"}));
  ByteBuffer rec;
  ASSERT_TRUE(zip.ReadMember(u"x.xml.idx", rec));
  // EntryFromBytes gets only a pointer, so the size has to be established before it reads.
  ASSERT_EQ(rec.size(), 296u);
  Vorn::PatchEntry e = Vorn::EntryFromBytes(rec.data());
  // This must come before UnscrambleName, which restores the name in place.
  EXPECT_NE(e.Name(), "\\UI\\Default\\x.xml");
  Vorn::UnscrambleName(e);
  EXPECT_EQ(e.Name(), "\\UI\\Default\\x.xml");
  // The digest covers the plain content, not the deflated bytes in the zip.
  auto digest = Sha1(Bytes("content"));
  EXPECT_EQ(std::memcmp(e.sha1, digest.data(), 20), 0);
}

}  // namespace
}  // namespace mkdata
