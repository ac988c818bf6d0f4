// Tests of the zip archive reader on archives written by the data tool.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/cvn/engine/package/Zip.h"
#include "client/cvn/engine/package/testing/TempFolder.h"
#include "platform/fs/Files.h"
#include "platform/shell/Shell.h"
#include "tools/mkdata/MkData.h"

namespace Vorn {
namespace {

using testing::Bytes;
using testing::TempFolder;

// Archives are written to a temporary folder, opened through Zip and compared with the bytes that
// went in; damaged ones are made by cutting or editing a good one. The generator here starts from
// a fixed seed, so Noise(5000) gives the same bytes when packing and when checking. SetUp writes
// p.zip anew for each test, and tests that need another archive put it in the same folder. Members
// can be listed or read only after load has succeeded.
ByteBuffer Noise(size_t n) {
  ByteBuffer b(n);
  uint32_t x = 12345;
  for (auto& c : b) c = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);
  return b;
}

class ZipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // "a.xml" is also the start of "a.xml.idx", so a lookup must compare whole names, and the
    // nameless member must drop out of listings.
    ASSERT_TRUE(mkdata::WriteZip(dir.Host("p.zip"), {{"a.xml.idx", Bytes("record")},
                                                     {"a.xml", Bytes("<ui/>")},
                                                     {"", Bytes("nameless")},
                                                     {"sub/b.spt", Noise(5000)}}));
  }
  TempFolder dir;
};

TEST_F(ZipTest, ListsMembersContainingTheFilterInArchiveOrder) {
  Zip zip(dir.Win("p.zip"));
  ASSERT_TRUE(zip.load());
  EXPECT_EQ(zip.ListMembers(u".idx"), std::vector<std::u16string>{u"a.xml.idx"});
  const std::vector<std::u16string> all{u"a.xml.idx", u"a.xml", u"sub/b.spt"};
  EXPECT_EQ(zip.ListMembers(u""), all);
  EXPECT_EQ(zip.ListMembers(u"./"), all);
  EXPECT_TRUE(zip.ListMembers(u"nothing").empty());
}

TEST_F(ZipTest, FindsMembersWithoutRegardToLetterCase) {
  Zip zip(dir.Win("p.zip"));
  ASSERT_TRUE(zip.load());
  ByteBuffer out;
  ASSERT_TRUE(zip.ReadMember(u"A.XML", out));
  EXPECT_EQ(out, Bytes("<ui/>"));
  EXPECT_TRUE(zip.HasMember(u"SUB/B.SPT"));
  ASSERT_TRUE(zip.ReadMember(u"sub/b.spt", out));
  EXPECT_EQ(out, Noise(5000));

  out = Bytes("kept");
  // Lookup compares the whole stored name, so "b.spt" does not find "sub/b.spt".
  EXPECT_FALSE(zip.HasMember(u"b.spt"));
  EXPECT_FALSE(zip.ReadMember(u"missing", out));
  EXPECT_EQ(out, Bytes("kept"));
}

TEST_F(ZipTest, ExtractsIntoAnOpenFileAndRewindsIt) {
  Zip zip(dir.Win("p.zip"));
  ASSERT_TRUE(zip.load());
  std::FILE* f = std::tmpfile();
  ASSERT_TRUE(zip.ExtractToFile(u"A.xml", f));
  // Five bytes are read into sixteen zeroed ones, so the text stays terminated for EXPECT_STREQ.
  char buf[16] = {};
  EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 5u);
  EXPECT_STREQ(buf, "<ui/>");
  EXPECT_FALSE(zip.ExtractToFile(u"missing", f));
  std::fclose(f);
}

TEST_F(ZipTest, MissingPathFolderAndDamagedArchiveDoNotLoad) {
  plat::clearMessageBoxes();
  EXPECT_FALSE(Zip(dir.Win("none.zip")).load());
  // The folder itself exists, so it is the separate folder check in load that rejects it, with the
  // same box.
  EXPECT_FALSE(Zip(dir.Win()).load());
  auto boxes = plat::takeMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, u"Zip archive file " + dir.Win("none.zip") + u" not found.");
  EXPECT_EQ(boxes[0].caption, u"Zip::load");
  EXPECT_EQ(boxes[1].text, u"Zip archive file " + dir.Win() + u" not found.");
  plat::clearMessageBoxes();

  ByteBuffer bytes = dir.Read("p.zip");
  // A zip's directory and its end record sit at the end, so the first half has none for minizip to
  // find.
  dir.Write("cut.zip", ByteBuffer(bytes.begin(), bytes.begin() + bytes.size() / 2));
  EXPECT_FALSE(Zip(dir.Win("cut.zip")).load());
  dir.Write("noise.zip", Noise(4096));
  EXPECT_FALSE(Zip(dir.Win("noise.zip")).load());

  EXPECT_TRUE(plat::messageBoxes().empty());  // a damaged archive shows no box

  Zip unloaded(dir.Win("p.zip"));
  ByteBuffer out;
  EXPECT_FALSE(unloaded.ReadMember(u"a.xml", out));
  EXPECT_TRUE(unloaded.ListMembers(u"").empty());
}

TEST_F(ZipTest, DamagedMemberDataIsNotDelivered) {
  ASSERT_TRUE(mkdata::WriteZip(dir.Host("one.zip"), {{"b.spt", Noise(20000)}}));
  ByteBuffer bytes = dir.Read("one.zip");
  const size_t dataAt = 30 + 5;  // local header and name, no extra field
  // Forty bytes inside the data are flipped while the headers stay intact, so load succeeds and
  // the damage shows only when the member is read.
  for (size_t i = dataAt + 100; i < dataAt + 140; ++i) bytes[i] ^= 0x5A;
  dir.Write("bad.zip", bytes);

  Zip zip(dir.Win("bad.zip"));
  ASSERT_TRUE(zip.load());
  ByteBuffer out = Bytes("kept");
  EXPECT_FALSE(zip.ReadMember(u"b.spt", out));
  EXPECT_EQ(out, Bytes("kept"));
}

// minizip reads an archive's headers a byte or two at a time; they come from the reader's
// buffer, so the file is read a few times per archive and not once per header byte, also
// when a directory entry declares an extra field that runs far past the archive's end.
TEST_F(ZipTest, HeadersAreReadFromABufferNotByteByByte) {
  ByteBuffer bytes = dir.Read("p.zip");
  dir.Write("long-extra.zip", bytes);
  const uint8_t central[4] = {0x50, 0x4B, 0x01, 0x02};
  auto at = std::search(bytes.begin(), bytes.end(), central, central + 4);
  ASSERT_NE(at, bytes.end());
  at[30] = 0x00;  // the first entry's extra field length: 62,976 bytes
  at[31] = 0xF6;
  dir.Write("long-extra.zip", bytes);
  for (const char* name : {"p.zip", "long-extra.zip"}) {
    SCOPED_TRACE(name);
    plat::files::FaultScope counting;
    Zip zip(dir.Win(name));
    ASSERT_TRUE(zip.load());
    ByteBuffer out;
    // Only the number of reads matters here, so the results are ignored; content is compared after
    // the loop.
    for (const auto& member : zip.ListMembers(u"")) zip.ReadMember(member, out);
    // Both archives are smaller than the 64 KiB buffer, but a seek to before the buffered range
    // still costs a new read, so a few are expected.
    EXPECT_LT(plat::files::operationCount(plat::files::Op::Read), 40);
  }
  ByteBuffer out;
  Zip zip(dir.Win("p.zip"));
  ASSERT_TRUE(zip.load());
  ASSERT_TRUE(zip.ReadMember(u"sub/b.spt", out));
  EXPECT_EQ(out, Noise(5000));
}

}  // namespace
}  // namespace Vorn
