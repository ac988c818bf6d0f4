// Registration of the standard controls, fonts, and the typed access helpers.
#include "platform/ui/Controls.h"

namespace plat::ui {

// Registers the control classes and translates typed calls into their messages. Text goes out as a
// pointer to a temporary copy and comes back through a buffer sized by a length query, so these
// helpers rely on send finishing before it returns.
void registerButtonClass();
void registerStaticClass();
void registerEditClass();
void registerListClasses();
void registerSliderClass();
void registerProgressClass();

void registerControlClasses() {
  // The window system forgets classes when tests reset it; register again then.
  if (windows().classExists(std::u16string(kButtonClass))) return;
  registerButtonClass();
  registerStaticClass();
  registerEditClass();
  registerListClasses();
  registerSliderClass();
  registerProgressClass();
}

const gfx::Font& fontOf(WinId win) {
  // Static, so the returned reference stays valid after the call.
  static const gfx::Font fallback;
  const auto* f = reinterpret_cast<const gfx::Font*>(windows().send(win, kMsgGetFont, 0, 0));
  return f ? *f : fallback;
}

int ListBox::addString(std::u16string_view s) const {
  // A view need not end in a terminator, and the message passes only a pointer, so a terminated
  // copy is made.
  std::u16string t(s);
  return int(send(kLbAddString, 0, reinterpret_cast<intptr_t>(t.c_str())));
}

std::u16string ListBox::getText(int i) const {
  const intptr_t n = send(kLbGetTextLen, uintptr_t(intptr_t(i)));
  // A negative length is the answer to a bad index and becomes an empty string.
  if (n < 0) return {};
  std::u16string out(size_t(n) + 1, u'\0');
  send(kLbGetText, uintptr_t(intptr_t(i)), reinterpret_cast<intptr_t>(out.data()));
  out.resize(size_t(n));
  return out;
}

int ComboBox::addString(std::u16string_view s) const {
  std::u16string t(s);
  return int(send(kCbAddString, 0, reinterpret_cast<intptr_t>(t.c_str())));
}

std::u16string ComboBox::getLbText(int i) const {
  const intptr_t n = send(kCbGetLbTextLen, uintptr_t(intptr_t(i)));
  if (n < 0) return {};
  std::u16string out(size_t(n) + 1, u'\0');
  send(kCbGetLbText, uintptr_t(intptr_t(i)), reinterpret_cast<intptr_t>(out.data()));
  out.resize(size_t(n));
  return out;
}

void Slider::setRange(int lo, int hi, bool redraw) const {
  // Each bound gets 16 bits: 0 to 100 packs as 0x640000. The cast to uint16_t keeps the sign bits
  // of a negative low bound out of the high half.
  send(kTbmSetRange, redraw ? 1 : 0, intptr_t(uint16_t(lo)) | (intptr_t(uint16_t(hi)) << 16));
}

}  // namespace plat::ui
