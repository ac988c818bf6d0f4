// US-layout key tables and the lParam builders of key and mouse messages.
#include "platform/keys/Keys.h"

#include <array>
#include <cstring>

namespace plat {
namespace {

// Virtual keys of the plain set-1 codes 0x00-0x58 (keypad entries with Num Lock on).
constexpr std::array<uint8_t, 0x59> kPlainVk = {
    0,    0x1B, '1',  '2',  '3',  '4',  '5',  '6',  '7',  '8',  '9',  '0',  0xBD, 0xBB, 0x08, 0x09,  // 00
    'Q',  'W',  'E',  'R',  'T',  'Y',  'U',  'I',  'O',  'P',  0xDB, 0xDD, 0x0D, 0x11, 'A',  'S',   // 10
    'D',  'F',  'G',  'H',  'J',  'K',  'L',  0xBA, 0xDE, 0xC0, 0x10, 0xDC, 'Z',  'X',  'C',  'V',   // 20
    'B',  'N',  'M',  0xBC, 0xBE, 0xBF, 0x10, 0x6A, 0x12, 0x20, 0x14, 0x70, 0x71, 0x72, 0x73, 0x74,  // 30
    0x75, 0x76, 0x77, 0x78, 0x79, 0x13, 0x91, 0x67, 0x68, 0x69, 0x6D, 0x64, 0x65, 0x66, 0x6B, 0x61,  // 40
    0x62, 0x63, 0x60, 0x6E, 0,    0,    0xE2, 0x7A, 0x7B,                                            // 50
};

// Keypad keys 0x47-0x53 with Num Lock off.
constexpr std::array<uint8_t, 13> kKeypadNav = {0x24, 0x26, 0x21, 0x6D, 0x25, 0x0C, 0x27,
                                                0x6B, 0x23, 0x28, 0x22, 0x2D, 0x2E};

// Takes the code after scanToVk has removed the 0x100 that marks an extended key, so keypad Enter
// (0x11C) arrives here as 0x1C. The right Ctrl, the right Alt and keypad Enter share the virtual
// key of their main-block twin, so the two can be told apart only by scan code. A code without a
// case gives 0.
uint32_t extendedVk(uint32_t code) {
  switch (code) {
    case 0x1C:
      return kVkReturn;
    case 0x1D:
      return kVkControl;
    case 0x35:
      return kVkDivide;
    case 0x37:
      return kVkSnapshot;
    case 0x38:
      return kVkMenu;
    case 0x45:
      return kVkNumLock;
    case 0x47:
      return kVkHome;
    case 0x48:
      return kVkUp;
    case 0x49:
      return kVkPrior;
    case 0x4B:
      return kVkLeft;
    case 0x4D:
      return kVkRight;
    case 0x4F:
      return kVkEnd;
    case 0x50:
      return kVkDown;
    case 0x51:
      return kVkNext;
    case 0x52:
      return kVkInsert;
    case 0x53:
      return kVkDelete;
    case 0x5B:
      return kVkLWin;
    case 0x5C:
      return kVkRWin;
    case 0x5D:
      return kVkApps;
    default:
      return 0;
  }
}

struct OemChars {
  uint8_t vk;
  char plain, shifted;
};
constexpr OemChars kOem[] = {{0xBA, ';', ':'},  {0xBB, '=', '+'}, {0xBC, ',', '<'},  {0xBD, '-', '_'},
                             {0xBE, '.', '>'},  {0xBF, '/', '?'}, {0xC0, '`', '~'},  {0xDB, '[', '{'},
                             {0xDC, '\\', '|'}, {0xDD, ']', '}'}, {0xDE, '\'', '"'}, {0xE2, '\\', '|'}};
// Indexed by the digit's value, not by its place on the keyboard: '2' gives index 2 and so '@',
// and '0' gives ')'.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

}  // namespace

uint32_t scanToVk(uint32_t scan, bool numLock) {
  // 0x1FF still goes to the extended lookup and finds no case there; codes from 0x200 up are
  // rejected here.
  if (scan >= 0x100) return scan < 0x200 ? extendedVk(scan - 0x100) : 0;
  // The plain table ends at 0x58, so 0x59 to 0xFF must return before the indexing below.
  if (scan >= kPlainVk.size()) return 0;
  // These 13 codes line up with the 13 entries of kKeypadNav: 0x47 gives index 0, Home. Keypad
  // minus (0x4A) and plus (0x4E) lie within the range, so the table repeats their usual keys.
  if (!numLock && scan >= 0x47 && scan <= 0x53) return kKeypadNav[scan - 0x47];
  return kPlainVk[scan];
}

char16_t vkToChar(uint32_t vk, bool shift, bool caps, bool ctrl) {
  if (vk >= 'A' && vk <= 'Z') {
    // Ctrl is tested before the case rule, so Shift and Caps Lock do not matter here: Ctrl+C gives
    // 'C' - 'A' + 1 = 3.
    if (ctrl) return static_cast<char16_t>(vk - 'A' + 1);
    // Shift and Caps Lock cancel each other. A letter's virtual key is its capital's ASCII code,
    // and adding 32 makes it small: 65 becomes 97.
    return static_cast<char16_t>((shift != caps) ? vk : vk + 32);
  }
  // With Ctrl held no other key may reach the lookups below, or Ctrl+1 would type '1'.
  if (ctrl) return vk == kVkReturn ? 10 : 0;
  if (vk >= '0' && vk <= '9') return shift ? kShiftedDigits[vk - '0'] : static_cast<char16_t>(vk);
  if (vk >= kVkNumpad0 && vk <= kVkNumpad0 + 9) return static_cast<char16_t>('0' + vk - kVkNumpad0);
  switch (vk) {
    case kVkBack:
      return 8;
    case kVkTab:
      return 9;
    case kVkReturn:
      return 13;
    case kVkEscape:
      return 27;
    case kVkSpace:
      return ' ';
    case kVkMultiply:
      return '*';
    case kVkAdd:
      return '+';
    case kVkSubtract:
      return '-';
    case kVkDecimal:
      return '.';
    case kVkDivide:
      return '/';
    default:
      break;
  }
  for (const auto& o : kOem)
    if (o.vk == vk) return shift ? o.shifted : o.plain;
  return 0;
}

std::optional<KeyStroke> charToKey(char c) {
  // Scan codes are tried in rising order and the first match wins. Stopping before 0x40 leaves out
  // the keypad, so digits, '+' and '-' come from the main block. '@' is found at scan 0x03 with
  // Shift.
  for (uint32_t scan = 1; scan < 0x40; ++scan) {
    uint32_t vk = kPlainVk[scan];
    if (vk == kVkMultiply) continue;  // '*' comes from Shift+8 on the main block
    for (bool shift : {false, true}) {
      char16_t ch = vkToChar(vk, shift, false, false);
      // The range test keeps out Tab, Enter and the 0 of keys without a character, which would
      // otherwise match a NUL. The cast turns a negative char into 128-255, which cannot match.
      if (ch == static_cast<unsigned char>(c) && ch >= 0x20 && ch < 0x7F) return KeyStroke{scan, shift};
    }
  }
  return std::nullopt;
}

intptr_t keyLParam(uint32_t scan, bool down, bool wasDown, bool altDown, uint16_t repeat) {
  uint32_t lp = repeat;
  // The mask drops the extended mark, which travels in bit 24 instead: Home (0x147) pressed once
  // gives 0x01470001.
  lp |= (scan & 0xFF) << 16;
  if (scan >= 0x100) lp |= 1u << 24;
  if (altDown) lp |= 1u << 29;
  // A release reports the key as previously down whatever wasDown says.
  if (!down || wasDown) lp |= 1u << 30;
  if (!down) lp |= 1u << 31;
  // Going through an unsigned 32-bit value keeps bit 31 from spreading into the upper half where
  // intptr_t has 64 bits.
  return static_cast<intptr_t>(lp);
}

uint32_t scanFromLParam(intptr_t lParam) {
  auto lp = static_cast<uint32_t>(lParam);
  return ((lp >> 16) & 0xFF) + ((lp & (1u << 24)) ? 0x100 : 0);
}

intptr_t mouseLParam(int x, int y) {
  // Both halves are masked, or the sign bits of a negative x would overwrite y: (-5, 700) gives
  // 0x02BCFFFB.
  uint32_t lp = (static_cast<uint32_t>(y) & 0xFFFF) << 16 | (static_cast<uint32_t>(x) & 0xFFFF);
  return static_cast<intptr_t>(lp);
}

int mouseX(intptr_t lParam) {
  // The int16_t cast brings the sign back: 0xFFFB reads as -5, not 65531.
  return static_cast<int16_t>(static_cast<uint32_t>(lParam) & 0xFFFF);
}
int mouseY(intptr_t lParam) {
  return static_cast<int16_t>((static_cast<uint32_t>(lParam) >> 16) & 0xFFFF);
}

uint32_t scanFromEvdev(uint32_t code) {
  // Codes 1 to 88 are the set-1 codes themselves, except Num Lock, which keyboards send
  // with the extended prefix; the rest are the extended keys and Pause.
  if (code == 69) return kScanNumLock;
  // Num Lock has to be handled before this test, because 69 lies in the range and would come out
  // as 0x45, the code used for Pause. 84 and 85 are in neither range nor in the table, so they
  // give 0.
  if ((code >= 1 && code <= 83) || (code >= 86 && code <= 88)) return code;
  static constexpr struct {
    uint32_t code, scan;
  } kExtended[] = {
      {96, kScanNumEnter}, {97, kScanRCtrl},   {98, kScanNumDivide}, {99, kScanPrintScreen},
      {100, kScanRAlt},    {102, kScanHome},   {103, kScanUp},       {104, kScanPgUp},
      {105, kScanLeft},    {106, kScanRight},  {107, kScanEnd},      {108, kScanDown},
      {109, kScanPgDn},    {110, kScanInsert}, {111, kScanDelete},   {119, 0x45},  // Pause
      {125, 0x15B},        {126, 0x15C},       {127, 0x15D},                       // Windows keys, menu
  };
  for (const auto& e : kExtended)
    if (e.code == code) return e.scan;
  return 0;
}

}  // namespace plat
