// The keyboard controller.
#include "client/cvn/engine/input/Keyboard.h"

#include <string>

#include "client/cvn/engine/core/EventManager.h"

namespace Vorn {
namespace {

// Translates keyboard, character and input-method messages into queued events. A key message
// yields one event with the virtual key number and one with a readable name, looked up in a table
// by scan code; characters and composed text become events of their own. The tag set from outside
// is joined to most event names, which steers them to particular listeners. For key and most
// character events, the return value depends on whether anybody listens, and that decides if the
// default window procedure also sees the message.
struct KeyName {
  int32_t code;
  const char16_t* name;
};

// Key names by set-1 scan code; extended keys carry +256.
constexpr KeyName kKeyNames[] = {
    {1, u"Esc"},
    {2, u"1"},
    {3, u"2"},
    {4, u"3"},
    {5, u"4"},
    {6, u"5"},
    {7, u"6"},
    {8, u"7"},
    {9, u"8"},
    {10, u"9"},
    {11, u"0"},
    {12, u"-"},
    {13, u"="},
    {14, u"Backspace"},
    {15, u"Tab"},
    {16, u"Q"},
    {17, u"W"},
    {18, u"E"},
    {19, u"R"},
    {20, u"T"},
    {21, u"Y"},
    {22, u"U"},
    {23, u"I"},
    {24, u"O"},
    {25, u"P"},
    {26, u"["},
    {27, u"]"},
    {28, u"Enter"},
    {29, u"Ctrl"},
    {30, u"A"},
    {31, u"S"},
    {32, u"D"},
    {33, u"F"},
    {34, u"G"},
    {35, u"H"},
    {36, u"J"},
    {37, u"K"},
    {38, u"L"},
    {39, u";"},
    {40, u"'"},
    {41, u"`"},
    {42, u"Shift"},
    {43, u"\\"},
    {44, u"Z"},
    {45, u"X"},
    {46, u"C"},
    {47, u"V"},
    {48, u"B"},
    {49, u"N"},
    {50, u"M"},
    {51, u","},
    {52, u"."},
    {53, u"/"},
    {54, u"Shift"},
    {55, u"Num *"},
    {56, u"Alt"},
    {57, u"Space"},
    {58, u"Caps Lock"},
    {59, u"F1"},
    {60, u"F2"},
    {61, u"F3"},
    {62, u"F4"},
    {63, u"F5"},
    {64, u"F6"},
    {65, u"F7"},
    {66, u"F8"},
    {67, u"F9"},
    {68, u"F10"},
    {69, u"Pause"},
    {70, u"Scroll Lock"},
    {71, u"Num 7"},
    {72, u"Num 8"},
    {73, u"Num 9"},
    {74, u"Num -"},
    {75, u"Num 4"},
    {76, u"Num 5"},
    {77, u"Num 6"},
    {78, u"Num +"},
    {79, u"Num 1"},
    {80, u"Num 2"},
    {81, u"Num 3"},
    {82, u"Num 0"},
    {83, u"Num Del"},
    {87, u"F11"},
    {88, u"F12"},
    {91, u"Left Windows"},
    {92, u"Right Windows"},
    {93, u"Application"},
    {284, u"Num Enter"},
    {309, u"Num /"},
    {311, u"Prnt Scrn"},
    {325, u"Num Lock"},
    {327, u"Home"},
    {328, u"Up"},
    {329, u"Page Up"},
    {331, u"Left"},
    {333, u"Right"},
    {335, u"End"},
    {336, u"Down"},
    {337, u"Page Down"},
    {338, u"Insert"},
    {339, u"Delete"},
};
// Guards the table against an entry lost or added by accident; change the number together with the
// table.
static_assert(sizeof kKeyNames / sizeof kKeyNames[0] == 102);

// Decimal digits are plain ASCII, so each byte can be widened to one UTF-16 unit: 65 becomes
// u"65".
std::u16string Decimal(uintptr_t v) {
  std::string d = std::to_string(v);
  return std::u16string(d.begin(), d.end());
}

// Posts queued; true when nobody listens to the name.
bool PostQueued(const std::u16string& name, std::u16string argument = {}) {
  return GetEventManager().Post(name, std::move(argument), false) == kPostNoListener;
}

// Holds a plain pointer without owning it; it is null until SetKeyboard is called.
CKeyboard*& keyboardPointer() {
  static CKeyboard* k = nullptr;
  return k;
}

}  // namespace

// The first match wins where two keys share a name: "Shift" gives 42, not 54.
int32_t ScanCodeOfKeyName(std::u16string_view name) {
  for (const KeyName& k : kKeyNames)
    if (name == k.name) return k.code;
  return -1;
}

CKeyboard::CKeyboard() {
  // Codes in the table are unique, so no entry overwrites another; names may repeat.
  for (const KeyName& k : kKeyNames) names_[k.code] = k.name;
}

bool CKeyboard::Create(plat::WinId window) {
  window_ = window;
  return true;
}

// An extended key is looked up at +256 first and falls back to its base code. With scan code 28
// and bit 24 set, 284 gives "Num Enter"; an extended 29 has no entry at 285 and so gives "Ctrl".
std::u16string CKeyboard::KeyNameFromLParam(intptr_t lParam) const {
  const int32_t scan = static_cast<int32_t>((lParam >> 16) & 0xFF);
  if (lParam & (1 << 24)) {
    auto ext = names_.find(scan + 256);
    if (ext != names_.end()) return ext->second;
  }
  auto it = names_.find(scan);
  return it == names_.end() ? std::u16string() : it->second;
}

bool CKeyboard::OnWindowMessage(plat::WinId window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case plat::kMsgKeyDown:
    case plat::kMsgSysKeyDown:
      PostQueued(u"Key Down" + tag_, Decimal(wParam));
      // The named event alone decides the result; whether anyone listens to the numeric "Key Down"
      // event does not matter. With a listener this is false and the message stops here.
      return PostQueued(KeyNameFromLParam(lParam) + u" Key Down" + tag_);
    case plat::kMsgKeyUp:
    case plat::kMsgSysKeyUp: {
      PostQueued(u"Key Up" + tag_, Decimal(wParam));
      std::u16string name = KeyNameFromLParam(lParam);
      // This name is posted without the tag, so its listeners get it whichever tag is set.
      if (name == u"Prnt Scrn") return PostQueued(u"Prnt Scrn Key Up");
      return PostQueued(name + u" Key Up" + tag_);
    }
    case plat::kMsgChar: {
      // Control characters with a meaning for text input get their own event names and leave the
      // switch by returning.
      const char16_t c = static_cast<char16_t>(wParam & 0xFFFF);
      switch (c) {
        case 1:
          return PostQueued(u"Ctrl+A" + tag_);
        case 3:
          return PostQueued(u"Ctrl+C" + tag_);
        case 8:
          return PostQueued(u"Backspace" + tag_);
        case 13:
          return PostQueued(u"Return" + tag_);
        case 22:
          return PostQueued(u"Ctrl+V" + tag_);
        case 24:
          return PostQueued(u"Ctrl+X" + tag_);
        default:
          break;
      }
      // The remaining control codes, such as Tab (9) and Escape (27), post no text event and go on
      // to the default procedure.
      if (c >= 1 && c <= 29) return true;
      if (c >= 128) return true;  // such text arrives through the input method
      // An ordinary character travels as the argument: 'a' posts "WMCHAR" plus the tag with "a". A
      // zero character gives an empty argument.
      return PostQueued(u"WMCHAR" + tag_, c == 0 ? std::u16string() : std::u16string(1, c));
    }
    case plat::kMsgSysChar:
      return false;  // swallowed: no system menu, no beep
    case plat::kMsgImeStartComposition:
      if (imeEventsEnabled) PostQueued(tag_ + u"IME_STARTCOMP");
      return true;
    case plat::kMsgImeEndComposition:
      if (imeEventsEnabled) PostQueued(tag_ + u"IME_ENDCOMP");
      return true;
    case plat::kMsgImeComposition:
      // Intermediate composition updates carry no result string and are left to the default
      // procedure; finished text goes to Compose.
      if (!imeEventsEnabled || !(lParam & plat::kImeResultString)) return true;
      return Compose(window_ ? window_ : window);
    default:
      return true;
  }
}

bool CKeyboard::Compose(plat::WinId window) {
  plat::WindowSystem& ws = plat::windows();
  if (!ws.isWindow(window)) return true;  // no input context
  const std::u16string& result = ws.imeContext(window).result;
  // At most 255 units are kept, so the 256-unit ime_ buffer still ends in a zero for GetImeText.
  const size_t n = result.size() < 255 ? result.size() : 255;
  // Clearing the whole buffer first keeps the tail of a longer earlier text from showing after a
  // shorter one.
  std::fill(std::begin(ime_), std::end(ime_), u'\0');
  std::copy(result.begin(), result.begin() + static_cast<ptrdiff_t>(n), ime_);
  // An empty result posts nothing, yet the message still counts as handled.
  if (n > 0) PostQueued(tag_ + u"IME", std::u16string(ime_, n));
  return false;
}

// Asks the window system at the time of the call; the controller keeps no key state of its own.
bool CKeyboard::IsKeyDown(uint32_t vk) const {
  return plat::windows().asyncKeyDown(vk);
}

bool CKeyboard::IsKeyToggled(uint32_t vk) const {
  return plat::windows().keyToggled(vk);
}

CKeyboard* GetKeyboard() {
  return keyboardPointer();
}
void SetKeyboard(CKeyboard* keyboard) {
  keyboardPointer() = keyboard;
}

}  // namespace Vorn
