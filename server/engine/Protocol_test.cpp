// Framing helpers: headers, fixed records, byte and text helpers, message builders, and the
// ".\error.log" line every short read or write leaves behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/fs/PathMap.h"
#include "server/engine/Protocol.h"

namespace {

// Checks the framing helpers by comparing exact byte sequences and the read and write positions
// left behind. Most tests build a block with known bytes or a known capacity, run one or two
// helpers and look at both the result and the remaining length or space. The tests on ErrorLogTest
// switch the platform layer's current folder to a private one, provoke short operations and parse
// the log. Block hands ownership to a smart pointer that calls release(), since ACE message blocks
// are reference counted and are given back that way.
struct BlockDeleter {
  void operator()(ACE_Message_Block* b) const { b->release(); }
};
using Block = std::unique_ptr<ACE_Message_Block, BlockDeleter>;

// The capacity equals the number of bytes, so the block is full from the start: length() is
// bytes.size() and space() is 0.
Block BlockOf(std::vector<uint8_t> bytes) {
  Block b(new ACE_Message_Block(bytes.size()));
  b->copy(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return b;
}

// Takes the span between the read and write positions, so it shows what is still unread and leaves
// both positions where they were.
std::vector<uint8_t> BytesOf(const ACE_Message_Block& b) {
  return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(b.rd_ptr()),
                              reinterpret_cast<const uint8_t*>(b.wr_ptr()));
}

// Runs each test in a fresh folder so that ".\error.log" starts absent.
class ErrorLogTest : public ::testing::Test {
 protected:
  // The process id and the test name keep test processes running side by side out of each other's
  // folders. Clearing the folder first removes what an earlier run with the same id may have left.
  void SetUp() override {
    old_ = plat::currentFolder();
    dir_ = std::filesystem::temp_directory_path() /
           ("cvn-protocol-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    plat::setCurrentFolder(plat::PathMap::fromHost(dir_));
  }
  // The old folder is restored first, so the platform layer's current folder no longer names the
  // directory when it is deleted.
  void TearDown() override {
    plat::setCurrentFolder(old_);
    std::filesystem::remove_all(dir_);
  }
  // A log that was never created gives an empty list: the stream fails to open and the first
  // getline ends the loop.
  std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    std::ifstream in(dir_ / "error.log");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::u16string old_;
  std::filesystem::path dir_;
};

#pragma pack(push, 1)
struct Rec368 {
  uint8_t bytes[368];
};
#pragma pack(pop)

}  // namespace

TEST(Framing, MakeMessageBuildsHeaderAndFirstField) {
  uint8_t one = 1;
  Block b(MakeMessage(26, 1, one));
  // Command 26 is 0x1A and both header fields are little-endian, so four header bytes precede the
  // single payload byte.
  EXPECT_EQ(BytesOf(*b), (std::vector<uint8_t>{0x1A, 0x00, 0x01, 0x00, 0x01}));
  EXPECT_EQ(b->space(), 0u);

  int32_t page = 7;
  // The length 8 covers two 4-byte fields, but MakeMessage writes only the first. The caller must
  // append the second, here -2, which is stored as FE FF FF FF.
  Block m(MakeMessage(232, 8, page));
  int32_t extra = -2;
  WriteFixedRecord(*m, extra);
  EXPECT_EQ(BytesOf(*m), (std::vector<uint8_t>{0xE8, 0, 8, 0, 7, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));
}

TEST(Framing, MakeWStringMessageWithTextAndEmpty) {
  Block empty(MakeWStringMessage(212, u""));
  EXPECT_EQ(BytesOf(*empty), (std::vector<uint8_t>{0xD4, 0, 0, 0}));
  Block blank(MakeWStringMessage(212, u" "));
  EXPECT_EQ(BytesOf(*blank), (std::vector<uint8_t>{0xD4, 0, 2, 0, 0x20, 0}));
  EXPECT_EQ(blank->space(), 0u);
}

TEST(Framing, ServerHeaderAndNetTimeRoundTrip) {
  // The bytes AA BB lie between the 2-byte command and the length and must show up in neither
  // field.
  Block b = BlockOf({0x0D, 0, 0xAA, 0xBB, 3, 0, 0, 0});
  ServerMessageHeader h;
  InitFixedRecord(h);
  ReadFixedRecord(h, *b);
  EXPECT_EQ(h.command, 13);
  EXPECT_EQ(h.length, 3u);
  EXPECT_EQ(b->length(), 0u);

  NetTime t;
  t.SetFromTimeValue(ACE_Time_Value(1700000000, 250000));
  EXPECT_EQ(t.seconds, 1700000000);
  EXPECT_EQ(t.microseconds, 250000);
  EXPECT_EQ(0, memcmp(t.reserved, "\0\0\0\0", 4));
  EXPECT_EQ(t.ToTimeValue(), ACE_Time_Value(1700000000, 250000));
}

TEST(Framing, TextReadersCutAtZeroAndConsumeTheWholeField) {
  Block b = BlockOf({'a', 'b', 'c', 0, 0, 0, 'x'});
  std::string s;
  // Six of the seven bytes are consumed although the text ends after three, so only the 'x' is
  // left for the next reader.
  ReadString(*b, s, 6);
  EXPECT_EQ(s, "abc");
  EXPECT_EQ(b->length(), 1u);

  Block w = BlockOf({'h', 0, 'i', 0, '!', 0, 0x55});
  std::u16string ws;
  // An odd length rounds down for the text but not for the position: 7 / 2 gives three units, and
  // the stray 0x55 is skipped with them.
  ReadWString(*w, ws, 7);
  EXPECT_EQ(ws, u"hi!");
  EXPECT_EQ(w->length(), 0u);

  Block z = BlockOf({'o', 0, 0, 0, 'k', 0});
  // The target still holds the text of the previous read, so this also shows that old content is
  // replaced. The 'k' behind the zero unit is dropped.
  ReadWString(*z, ws, 6);
  EXPECT_EQ(ws, u"o");
}

TEST(Framing, TextWritersCopyTheAskedCountWithinTheString) {
  // The four writes take 4 + 5 + 2 + 4 = 15 bytes, so none of them runs into the space check of
  // the 16-byte block.
  ACE_Message_Block b(16);
  WriteString(b, "abc", 4);   // with the terminator
  WriteString(b, "xy", 5);    // past the terminator: zeros
  WriteWString(b, u"QR", 1);  // only the first character
  WriteWString(b, u"S", 2);   // past the end: a zero unit
  EXPECT_EQ(BytesOf(b), (std::vector<uint8_t>{'a', 'b', 'c', 0, 'x', 'y', 0, 0, 0, 'Q', 0, 'S', 0, 0, 0}));
}

TEST(Framing, ArrayPayloadYieldsWholeRecordsOnly) {
  Block b(new ACE_Message_Block(370));
  std::vector<uint8_t> payload(370, 0x11);
  b->copy(reinterpret_cast<const char*>(payload.data()), payload.size());
  // The division rounds down: 370 / 368 is one record, and the two bytes left over are never read.
  std::vector<Rec368> records(b->length() / sizeof(Rec368));
  for (auto& r : records) ReadFixedRecord(r, *b);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].bytes[367], 0x11);
}

TEST(Framing, CopyWStringToFixedFieldPadsAndCuts) {
  struct Case {
    std::u16string text;
    size_t filledUnits;
  } cases[] = {{u"Ann", 3}, {u"ElevenChars", 11}, {u"TwelveChars!", 11}, {u"", 0}};
  for (const auto& c : cases) {
    struct {
      char16_t field[11];
      uint8_t guard[4];
    } f;
    // The 0x7F fill is neither padding nor text. A unit that was not zeroed stays visible, and so
    // does a write past the 22 bytes into the guard.
    std::memset(&f, 0x7F, sizeof f);
    CopyWStringToFixedField(f.field, c.text);
    for (size_t i = 0; i < 11; ++i) EXPECT_EQ(f.field[i], i < c.filledUnits ? c.text[i] : u'\0') << i;
    EXPECT_EQ(0, memcmp(f.guard, "\x7F\x7F\x7F\x7F", 4));
  }
}

TEST_F(ErrorLogTest, EveryShortReadOrWriteAppendsItsCheckLineAndTouchesNothing) {
  // Each entry pairs the expected check text with the operation that triggers it. The order
  // matters, because line i of the log is later compared with entry i.
  const std::pair<const char*, std::function<void(ACE_Message_Block&)>> cases[] = {
      {"left.space() >= sizeof(R)", [](ACE_Message_Block& b) { WriteFixedRecord(b, int32_t{5}); }},
      {"right.length() >= sizeof(R)",
       [](ACE_Message_Block& b) {
         int64_t v = 0;
         ReadFixedRecord(v, b);
         EXPECT_EQ(v, 0);
       }},
      {"left.space() >= len", [](ACE_Message_Block& b) { WriteBytes(b, "12345", 5); }},
      {"left.space() >= len", [](ACE_Message_Block& b) { WriteString(b, "hello", 5); }},
      {"left.space() >= wchar_len2", [](ACE_Message_Block& b) { WriteWString(b, u"abc", 3); }},
      {"left.length() >= len",
       [](ACE_Message_Block& b) {
         char buf[8] = {};
         ReadBytes(b, buf, 8);
         EXPECT_EQ(buf[0], 0);
       }},
      {"left.length() >= len",
       [](ACE_Message_Block& b) {
         std::string s = "keep";
         ReadString(b, s, 8);
         EXPECT_EQ(s, "keep");
       }},
      {"left.length() >= wchar_len",
       [](ACE_Message_Block& b) {
         std::u16string s = u"keep";
         ReadWString(b, s, 8);
         EXPECT_EQ(s, u"keep");
       }},
  };
  for (const auto& [check, op] : cases) {
    // Three bytes of data and three of space: every operation above needs more.
    ACE_Message_Block b(6);
    b.copy("abc", 3);
    op(b);
    // A refused operation moves neither position; a partial read or write would change one of
    // these two numbers.
    EXPECT_EQ(b.length(), 3u) << check;
    EXPECT_EQ(b.space(), 3u) << check;
  }
  auto lines = LogLines();
  // Exactly one line per operation is expected, which also makes indexing cases by line number
  // valid below.
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < lines.size(); ++i) {
    // "HH:MM:SS <check>, file:<source>, line:<n>"
    const std::string& l = lines[i];
    int hh, mm, ss;
    ASSERT_EQ(std::sscanf(l.c_str(), "%2d:%2d:%2d ", &hh, &mm, &ss), 3) << l;
    EXPECT_EQ(l[2], ':');
    EXPECT_EQ(l[8], ' ');
    // The stamp "HH:MM:SS " is nine characters long, so the check text begins at index 9.
    std::string rest = l.substr(9);
    EXPECT_EQ(rest.substr(0, std::strlen(cases[i].first)), cases[i].first);
    size_t file = rest.find(", file:"), line = rest.find(", line:");
    ASSERT_EQ(file, std::strlen(cases[i].first)) << l;
    ASSERT_NE(line, std::string::npos) << l;
    // Both markers, ", file:" and ", line:", are seven characters long; the path is what lies
    // between the end of the first and the start of the second.
    std::string src = rest.substr(file + 7, line - file - 7);
    EXPECT_TRUE(src.ends_with("Protocol.h") || src.ends_with("Protocol.cpp")) << src;
    EXPECT_GT(std::stoi(rest.substr(line + 7)), 0);
  }
}

TEST_F(ErrorLogTest, ShortFirstFieldOfMakeMessageIsReported) {
  int32_t v = 9;
  Block b(MakeMessage(82, 2, v));  // a 4-byte field does not fit a 2-byte payload
  // The header still announces two payload bytes, but nothing of the 4-byte value was written, not
  // even the part that would have fitted.
  EXPECT_EQ(BytesOf(*b), (std::vector<uint8_t>{82, 0, 2, 0}));
  ASSERT_EQ(LogLines().size(), 1u);
  EXPECT_NE(LogLines()[0].find("left.space() >= sizeof(R)"), std::string::npos);
}

TEST_F(ErrorLogTest, TwoFailuresInOneSecondGiveTwoLinesWithTheSameTime) {
  // With no bytes in the block, each 4-byte read falls short and reports once.
  ACE_Message_Block b(size_t{0});
  for (int i = 0; i < 2; ++i) {
    // Equal times before and after the two reads prove that both reports were stamped within the
    // same second.
    time_t before = ::time(nullptr);
    int32_t v;
    ReadFixedRecord(v, b);
    ReadFixedRecord(v, b);
    if (::time(nullptr) == before) break;  // retry once if a second boundary fell between
    std::filesystem::remove("error.log");
  }
  auto lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, 9), lines[1].substr(0, 9));
}

TEST_F(ErrorLogTest, UnwritableLogIsSkipped) {
  std::filesystem::create_directory("error.log");  // a folder cannot be opened for appending
  ACE_Message_Block b(size_t{0});
  int32_t v = 3;
  // The helper returns true even for a short read, so the return value does not tell a caller that
  // data was missing. The untouched value 3 does.
  EXPECT_TRUE(ReadFixedRecord(v, b));
  EXPECT_EQ(v, 3);
}
