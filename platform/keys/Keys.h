// Keyboard and mouse codes of the window model: set-1 scan codes (plus 256 for the
// E0-extended keys), virtual-key codes, the US-layout tables that turn a scan code
// into a virtual key and a virtual key into a character, and the builders of the
// lParam words that key and mouse messages carry.
#pragma once

#include <cstdint>
#include <optional>

namespace plat {

// Virtual-key codes the programs compare against.
enum Vk : uint32_t {
  kVkLButton = 0x01,
  kVkRButton = 0x02,
  kVkMButton = 0x04,
  kVkBack = 0x08,
  kVkTab = 0x09,
  kVkClear = 0x0C,
  kVkReturn = 0x0D,
  kVkShift = 0x10,
  kVkControl = 0x11,
  kVkMenu = 0x12,
  kVkPause = 0x13,
  kVkCapital = 0x14,
  kVkEscape = 0x1B,
  kVkSpace = 0x20,
  kVkPrior = 0x21,
  kVkNext = 0x22,
  kVkEnd = 0x23,
  kVkHome = 0x24,
  kVkLeft = 0x25,
  kVkUp = 0x26,
  kVkRight = 0x27,
  kVkDown = 0x28,
  kVkSnapshot = 0x2C,
  kVkInsert = 0x2D,
  kVkDelete = 0x2E,
  kVkLWin = 0x5B,
  kVkRWin = 0x5C,
  kVkApps = 0x5D,
  kVkNumpad0 = 0x60,
  kVkMultiply = 0x6A,
  kVkAdd = 0x6B,
  kVkSubtract = 0x6D,
  kVkDecimal = 0x6E,
  kVkDivide = 0x6F,
  kVkF1 = 0x70,
  kVkF2 = 0x71,
  kVkF4 = 0x73,
  kVkF10 = 0x79,
  kVkF11 = 0x7A,
  kVkF12 = 0x7B,
  kVkNumLock = 0x90,
  kVkScroll = 0x91,
  kVkOem1 = 0xBA,
  kVkOemPlus = 0xBB,
  kVkOemComma = 0xBC,
  kVkOemMinus = 0xBD,
  kVkOemPeriod = 0xBE,
  kVkOem2 = 0xBF,
  kVkOem3 = 0xC0,
  kVkOem4 = 0xDB,
  kVkOem5 = 0xDC,
  kVkOem6 = 0xDD,
  kVkOem7 = 0xDE,
  kVkOem102 = 0xE2,
};

// Set-1 scan codes of keys the programs and tests name; extended keys carry +256.
enum Scan : uint32_t {
  kScanEsc = 0x01,
  kScan1 = 0x02,
  kScan0 = 0x0B,
  kScanBack = 0x0E,
  kScanTab = 0x0F,
  kScanQ = 0x10,
  kScanEnter = 0x1C,
  kScanLCtrl = 0x1D,
  kScanA = 0x1E,
  kScanLShift = 0x2A,
  kScanZ = 0x2C,
  kScanRShift = 0x36,
  kScanLAlt = 0x38,
  kScanSpace = 0x39,
  kScanCaps = 0x3A,
  kScanF1 = 0x3B,
  kScanF2 = 0x3C,
  kScanF4 = 0x3E,
  kScanF10 = 0x44,
  kScanF11 = 0x57,
  kScanF12 = 0x58,
  kScanNumEnter = 0x11C,
  kScanRCtrl = 0x11D,
  kScanNumDivide = 0x135,
  kScanPrintScreen = 0x137,
  kScanRAlt = 0x138,
  kScanNumLock = 0x145,
  kScanHome = 0x147,
  kScanUp = 0x148,
  kScanPgUp = 0x149,
  kScanLeft = 0x14B,
  kScanRight = 0x14D,
  kScanEnd = 0x14F,
  kScanDown = 0x150,
  kScanPgDn = 0x151,
  kScanInsert = 0x152,
  kScanDelete = 0x153,
};

// Mouse key flags of wParam in mouse messages.
enum MouseKeys : uint32_t {
  kMkLButton = 0x01,
  kMkRButton = 0x02,
  kMkShift = 0x04,
  kMkControl = 0x08,
  kMkMButton = 0x10
};

// Virtual key of a scan code (0 for an unknown code). With Num Lock off the keypad
// digits give the navigation keys.
uint32_t scanToVk(uint32_t scan, bool numLock = true);

// The character that a key gives (0 for none): Shift and Caps Lock choose the case,
// Ctrl+letter gives 1-26, Ctrl+Enter 10; Backspace 8, Tab 9, Enter 13, Esc 27.
char16_t vkToChar(uint32_t vk, bool shift, bool caps, bool ctrl);

// The key that types a printable ASCII character on the US layout.
struct KeyStroke {
  uint32_t scan;
  bool shift;
};
std::optional<KeyStroke> charToKey(char c);

// lParam of a key message: repeat count, scan code in bits 16-23, extended bit 24,
// Alt context bit 29, previous key state bit 30, transition bit 31 (set on key up).
intptr_t keyLParam(uint32_t scan, bool down, bool wasDown = false, bool altDown = false, uint16_t repeat = 1);

// The scan code (extended +256) of a key by its Linux input-event code, as display servers
// report keys (an X11 key code is that code + 8); 0 for a key without one.
uint32_t scanFromEvdev(uint32_t code);

// Scan code (extended +256) carried by a key message's lParam.
uint32_t scanFromLParam(intptr_t lParam);

// lParam of a mouse message: x in the low word, y in the high word, both signed 16 bits.
intptr_t mouseLParam(int x, int y);
int mouseX(intptr_t lParam);
int mouseY(intptr_t lParam);

}  // namespace plat
