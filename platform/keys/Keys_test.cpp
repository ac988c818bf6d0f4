// Tests of the key tables and the lParam builders.
#include "platform/keys/Keys.h"

#include <gtest/gtest.h>

#include <set>

namespace plat {
namespace {

// Checks the key tables against fixed cases and against each other, and the lParam builders
// against their readers. The tables are also run in a loop: a character goes to a key stroke, on
// to a virtual key and back to the same character, so an error in either direction shows. The
// display key codes are checked for collisions over the range 0 to 255. The functions under test
// keep no state, so the tests can run in any order.
TEST(Keys, ScanCodesGiveTheirVirtualKeys) {
  // The last three cases sit at the edges: 0x59 is the first code past the plain table, 0x1FF is
  // extended without an entry, and 0x300 is beyond both ranges. Plain 0x45 is Pause, while Num
  // Lock needs the extended 0x145.
  struct Case {
    uint32_t scan;
    bool numLock;
    uint32_t vk;
  } cases[] = {
      {kScanEsc, true, kVkEscape},
      {kScanA, true, 'A'},
      {kScan1, true, '1'},
      {kScanEnter, true, kVkReturn},
      {kScanNumEnter, true, kVkReturn},
      {kScanF2, true, kVkF2},
      {kScanF10, true, kVkF10},
      {kScanF12, true, kVkF12},
      {kScanLAlt, true, kVkMenu},
      {kScanRAlt, true, kVkMenu},
      {kScanHome, true, kVkHome},
      {kScanDelete, true, kVkDelete},
      {kScanPrintScreen, true, kVkSnapshot},
      {kScanNumLock, true, kVkNumLock},
      {0x45, true, kVkPause},
      {0x47, true, kVkNumpad0 + 7},
      {0x47, false, kVkHome},
      {0x53, false, kVkDelete},
      {0x59, true, 0},
      {0x1FF, true, 0},
      {0x300, true, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(scanToVk(c.scan, c.numLock), c.vk) << std::hex << c.scan;
}

TEST(Keys, VirtualKeysGiveCharacters) {
  // Shift with Caps Lock gives the small letter again, and Ctrl+1 gives no character although '1'
  // alone does.
  struct Case {
    uint32_t vk;
    bool shift, caps, ctrl;
    char16_t ch;
  } cases[] = {
      {'A', false, false, false, u'a'},     {'A', true, false, false, u'A'},
      {'A', false, true, false, u'A'},      {'A', true, true, false, u'a'},
      {'A', false, false, true, 1},         {'C', false, false, true, 3},
      {'V', false, false, true, 22},        {'X', false, false, true, 24},
      {'2', true, false, false, u'@'},      {kVkReturn, false, false, false, 13},
      {kVkReturn, false, false, true, 10},  {kVkBack, false, false, false, 8},
      {kVkEscape, false, false, false, 27}, {kVkOem1, true, false, false, u':'},
      {kVkF2, false, false, false, 0},      {'1', false, false, true, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(vkToChar(c.vk, c.shift, c.caps, c.ctrl), c.ch) << c.vk;
}

TEST(Keys, EveryPrintableAsciiCharacterHasAKeyThatTypesIt) {
  for (char c = 0x20; c < 0x7F; ++c) {
    auto k = charToKey(c);
    // A fatal check, because the next line dereferences the result.
    ASSERT_TRUE(k) << c;
    EXPECT_EQ(vkToChar(scanToVk(k->scan), k->shift, false, false), static_cast<char16_t>(c)) << c;
  }
  // Ctrl+A would give this character, but charToKey tries only Shift.
  EXPECT_FALSE(charToKey('\x01'));
}

TEST(Keys, LParamsCarryScanCodeFlagsAndSignedCoordinates) {
  intptr_t down = keyLParam(kScanHome, true);
  EXPECT_EQ(scanFromLParam(down), static_cast<uint32_t>(kScanHome));
  EXPECT_EQ(static_cast<uint32_t>(down) & 0xFFFF, 1u);
  // The shift leaves just bits 30 and 31, which must both be clear for a first press.
  EXPECT_EQ(static_cast<uint32_t>(down) >> 30, 0u);
  intptr_t up = keyLParam(kScanA, false, true, true);
  EXPECT_EQ(static_cast<uint32_t>(up) >> 29, 0x7u);  // alt context, previous down, transition
  EXPECT_EQ(scanFromLParam(up), static_cast<uint32_t>(kScanA));
  // A negative x shows that its sign survives the trip and does not spill into y.
  intptr_t m = mouseLParam(-5, 700);
  EXPECT_EQ(mouseX(m), -5);
  EXPECT_EQ(mouseY(m), 700);
}

TEST(Keys, DisplayKeyCodesGiveScanCodes) {
  struct {
    uint32_t evdev, scan;
  } cases[] = {
      {1, kScanEsc},
      {30, kScanA},
      {60, kScanF2},
      {69, kScanNumLock},
      {87, kScanF11},
      {88, kScanF12},
      {96, kScanNumEnter},
      {97, kScanRCtrl},
      {99, kScanPrintScreen},
      {100, kScanRAlt},
      {103, kScanUp},
      {111, kScanDelete},
      {119, 0x45},
      {125, 0x15B},
      {0, 0},
      {84, 0},
      {120, 0},
      {255, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(scanFromEvdev(c.evdev), c.scan) << c.evdev;
  // Every code that has a scan code gives a distinct one with a virtual key.
  std::set<uint32_t> seen;
  for (uint32_t code = 0; code < 256; ++code) {
    uint32_t scan = scanFromEvdev(code);
    if (!scan) continue;
    // insert reports false in second when an earlier code already gave the same scan code.
    EXPECT_TRUE(seen.insert(scan).second) << code;
  }
  // Runs both lookups in a row: 105 gives 0x14B, which gives the left arrow.
  EXPECT_EQ(scanToVk(scanFromEvdev(105)), kVkLeft);
}

}  // namespace
}  // namespace plat
