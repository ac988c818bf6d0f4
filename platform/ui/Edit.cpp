// The single-line edit class.
#include "platform/keys/Keys.h"
#include "platform/ui/ControlKit.h"

namespace plat::ui {

namespace {

using namespace kit;

struct EditState : ControlState {
  size_t caret = 0;
  // Counted in UTF-16 units; only typing is held to it.
  size_t limit = 30000;
};

void changed(WinId win) {
  invalidate(win);
  notifyParent(win, kEnChange);
}

void paintEdit(WinId win, EditState& s) {
  WindowSystem& ws = windows();
  ControlPaint p = beginControlPaint(
      win, kMsgCtlColorEdit, sysColour(ws.isEnabled(win) ? SysColour::Window : SysColour::ButtonFace));
  gfx::Canvas& c = p.canvas;
  const gfx::Rect& r = p.rect;
  sunkenBorder(c, r);
  const std::u16string& text = ws.title(win);
  const gfx::Rect inner{r.left + 3, r.top + 1, r.right - 3, r.bottom - 1};
  c.intersectClip(inner);
  c.drawText(text, inner, gfx::kTextVCenter | gfx::kTextSingleLine | gfx::kTextNoPrefix);
  if (s.focus) {
    // The caret's place is the measured width of the text before it: at caret 2 in "abc" it stands
    // right after "ab".
    const int32_t x =
        inner.left + c.measureText(std::u16string_view(text).substr(0, std::min(s.caret, text.size())), 0,
                                   gfx::kTextSingleLine | gfx::kTextNoPrefix)
                         .width;
    c.fill(gfx::Rect{x, inner.top + 2, x + 1, inner.bottom - 2}, sysColour(SysColour::WindowText));
  }
}

intptr_t editProc(WinId win, uint32_t code, uintptr_t wParam, intptr_t lParam) {
  WindowSystem& ws = windows();
  EditState& s = stateOf<EditState>(win);
  std::u16string text = ws.title(win);
  // text is a copy of the title; the cases below edit it and store it back with setTitle. The
  // caret is pulled back first in case the title has become shorter, so that erase and insert stay
  // within it.
  s.caret = std::min(s.caret, text.size());
  switch (code) {
    case kMsgGetDlgCode:
      return kDlgWantChars | kDlgHasSetSel | kDlgWantArrows;
    case kMsgLButtonDown:
      ws.setFocus(win);
      s.caret = text.size();
      invalidate(win);
      return 0;
    case kMsgChar: {
      const char16_t ch = char16_t(wParam);
      if (ch == 0x08) {
        if (s.caret == 0) return 0;
        // Backspace takes the character before the caret: "abc" with caret 3 loses index 2 and the
        // caret becomes 2.
        text.erase(s.caret - 1, 1);
        --s.caret;
      } else if (ch >= 0x20 && ch != 0x7F) {
        if (text.size() >= s.limit) return 0;
        text.insert(s.caret, 1, ch);
        ++s.caret;
      } else {
        // Other control characters, such as Tab, Enter and 0x7F, change nothing and tell nobody.
        return 0;
      }
      ws.setTitle(win, text);
      changed(win);
      return 0;
    }
    case kMsgKeyDown:
      switch (wParam) {
        case kVkLeft:
          if (s.caret > 0) --s.caret;
          break;
        case kVkRight:
          if (s.caret < text.size()) ++s.caret;
          break;
        case kVkHome:
          s.caret = 0;
          break;
        case kVkEnd:
          s.caret = text.size();
          break;
        case kVkDelete:
          if (s.caret < text.size()) {
            text.erase(s.caret, 1);
            ws.setTitle(win, text);
            changed(win);
          }
          return 0;
        default:
          return ws.defaultProc(win, code, wParam, lParam);
      }
      // The keys that only move the caret repaint but do not notify, as the text is the same.
      invalidate(win);
      return 0;
    case kEmLimitText:
      // A limit of 0 brings back the default.
      s.limit = wParam ? size_t(wParam) : 30000;
      return 0;
    case kEmSetSel:
      // Only lParam, the end of the range, is used, since the state has a caret but no selected
      // range; -1 means the end of the text and larger values are cut to it.
      s.caret = std::min(text.size(), size_t(lParam < 0 ? text.size() : size_t(lParam)));
      invalidate(win);
      return 0;
    case kMsgSetText: {
      const intptr_t r = ws.defaultProc(win, code, wParam, lParam);
      // Text set from code puts the caret at its end and, unlike typing, sends no kEnChange.
      s.caret = ws.title(win).size();
      invalidate(win);
      return r;
    }
    case kMsgPaint:
      paintEdit(win, s);
      return 0;
  }
  intptr_t result = 0;
  if (commonMessage(win, s, code, wParam, lParam, result)) return result;
  return ws.defaultProc(win, code, wParam, lParam);
}

}  // namespace

void registerEditClass() {
  registerControl(kEditClass, editProc);
}

}  // namespace plat::ui
