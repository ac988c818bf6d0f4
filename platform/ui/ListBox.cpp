// The list box and drop-down list classes, and the list that a drop-down list shows
// while it is open.
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/keys/Keys.h"
#include "platform/text/Case.h"
#include "platform/ui/ControlKit.h"

namespace plat::ui {

namespace {

using namespace kit;

constexpr int32_t kScrollBarWidth = 17;
constexpr std::u16string_view kDropListClass = u"ComboLBox";

// Entries, the selection and the first shown row; shared by both classes.
struct Items {
  // rows and data are parallel: insert, remove and clear change both, so an index means the same
  // row in each.
  std::vector<std::u16string> rows;
  std::vector<intptr_t> data;  // a value the program keeps with each row
  intptr_t sel = -1;
  intptr_t top = 0;

  intptr_t add(std::u16string s, bool sorted) {
    // upper_bound needs the rows to be in order already and puts a new one after its equals. Case
    // is ignored: with "Pad B" there, "pad a" goes to index 0. Unsorted, the row goes to the end.
    auto at = rows.end();
    if (sorted)
      at = std::upper_bound(
          rows.begin(), rows.end(), s,
          [](const std::u16string& a, const std::u16string& b) { return compareNoCase(a, b) < 0; });
    return insert(at - rows.begin(), std::move(s));
  }
  intptr_t insert(intptr_t index, std::u16string s) {
    // Any index outside 0 to size, such as -1, means append.
    if (index < 0 || index > intptr_t(rows.size())) index = intptr_t(rows.size());
    rows.insert(rows.begin() + index, std::move(s));
    data.insert(data.begin() + index, 0);
    // The selection stays on the same row, not the same index: with sel 2, a row inserted at 1
    // makes it 3. With no selection, -1 is below any index and stays.
    if (sel >= index) ++sel;
    return index;
  }
  intptr_t remove(intptr_t index) {
    if (index < 0 || index >= intptr_t(rows.size())) return kLbErr;
    rows.erase(rows.begin() + index);
    data.erase(data.begin() + index);
    // Removing the selected row leaves no selection; removing one above it lowers sel by one, so
    // the same row stays selected.
    if (sel == index)
      sel = -1;
    else if (sel > index)
      --sel;
    // Keeps top on an existing row when the list shrinks, or at 0 when it is empty.
    top = std::clamp<intptr_t>(top, 0, std::max<intptr_t>(0, intptr_t(rows.size()) - 1));
    return intptr_t(rows.size());
  }
  void clear() {
    rows.clear();
    data.clear();
    sel = -1;
    top = 0;
  }
  bool valid(intptr_t i) const { return i >= 0 && i < intptr_t(rows.size()); }
  intptr_t setData(intptr_t i, intptr_t value) {
    if (!valid(i)) return kLbErr;
    data[size_t(i)] = value;
    return 0;
  }
  intptr_t getData(intptr_t i) const { return valid(i) ? data[size_t(i)] : kLbErr; }
  // Copies row i and a terminator into the caller's buffer; the length or kLbErr.
  intptr_t copy(intptr_t i, intptr_t buffer) const {
    if (!valid(i)) return kLbErr;
    // With a null buffer only the length is returned, which is how the text length messages use
    // it. Otherwise the caller's buffer must have room for the length plus one.
    if (auto* out = reinterpret_cast<char16_t*>(buffer)) {
      std::copy(rows[size_t(i)].begin(), rows[size_t(i)].end(), out);
      out[rows[size_t(i)].size()] = 0;
    }
    return intptr_t(rows[size_t(i)].size());
  }
};

std::u16string textOf(intptr_t lParam) {
  const auto* p = reinterpret_cast<const char16_t*>(lParam);
  return p ? std::u16string(p) : std::u16string();
}

// Draws rows from `top` into r; the selected one (or `hot` when given) highlighted.
void paintRows(gfx::Canvas& c, const gfx::Rect& r, const Items& items, intptr_t highlighted, int32_t rowH,
               bool enabled) {
  const gfx::Colour ink = enabled ? c.textColour() : sysColour(SysColour::GrayText);
  for (intptr_t i = items.top, y = r.top; i < intptr_t(items.rows.size()) && y < r.bottom; ++i, y += rowH) {
    const gfx::Rect row{r.left, int32_t(y), r.right, int32_t(y) + rowH};
    if (i == highlighted) {
      c.fill(row, sysColour(SysColour::Highlight));
      c.setTextColour(sysColour(SysColour::HighlightText));
    } else {
      c.setTextColour(ink);
    }
    c.drawText(items.rows[size_t(i)], gfx::Rect{row.left + 2, row.top, row.right - 2, row.bottom},
               gfx::kTextVCenter | gfx::kTextSingleLine | gfx::kTextNoPrefix);
  }
  c.setTextColour(ink);
}

// The message codes of the two list classes for the same operations on their entries.
struct ListCodes {
  uint32_t add, insert, remove, reset, setSel, getSel, getText, getTextLen, count, setData, getData;
  uint32_t sortStyle;
};
// The initialisers go by position, so their order must match the fields of ListCodes; a swap would
// still compile, as all are uint32_t.
constexpr ListCodes kListCodes{kLbAddString, kLbInsertString, kLbDeleteString, kLbResetContent,
                               kLbSetCurSel, kLbGetCurSel,    kLbGetText,      kLbGetTextLen,
                               kLbGetCount,  kLbSetItemData,  kLbGetItemData,  kLbsSort};
constexpr ListCodes kComboCodes{kCbAddString, kCbInsertString, kCbDeleteString, kCbResetContent,
                                kCbSetCurSel, kCbGetCurSel,    kCbGetLbText,    kCbGetLbTextLen,
                                kCbGetCount,  kCbSetItemData,  kCbGetItemData,  kCbsSort};

void ensureVisible(WinId win, Items& items, intptr_t i);

// What both classes answer alike about their entries; true when the message was one of
// those. Setting the selection from code notifies nobody.
bool itemsMessage(WinId win, Items& items, const ListCodes& k, uint32_t code, uintptr_t wParam,
                  intptr_t lParam, intptr_t& result) {
  // Cast back to signed, so that a program's -1 arrives as -1: it appends on insert and clears the
  // selection on setSel.
  const intptr_t index = intptr_t(wParam);
  if (code == k.add)
    result = items.add(textOf(lParam), windows().style(win) & k.sortStyle);
  else if (code == k.insert)
    result = items.insert(index, textOf(lParam));
  else if (code == k.remove)
    result = items.remove(index);
  else if (code == k.reset)
    items.clear(), result = 0;
  else if (code == k.setSel) {
    items.sel = items.valid(index) ? index : -1;
    ensureVisible(win, items, items.sel);
    result = items.valid(index) ? index : kLbErr;
  } else if (code == k.getSel)
    return result = items.sel, true;
  else if (code == k.getText)
    return result = items.copy(index, lParam), true;
  else if (code == k.getTextLen)
    return result = items.copy(index, 0), true;
  else if (code == k.count)
    return result = intptr_t(items.rows.size()), true;
  else if (code == k.setData)
    return result = items.setData(index, lParam), true;
  else if (code == k.getData)
    return result = items.getData(index), true;
  else
    return false;
  invalidate(win);  // the entries or the selection changed
  return true;
}

// ---- list box -----------------------------------------------------------------------

struct ListState : ControlState {
  Items items;
};

int32_t listRowHeight(WinId win) {
  return rowHeight(fontOf(win));
}

int32_t visibleRows(WinId win) {
  // A row cut off at the bottom does not count: 83 pixels with rows of 13 give 6. The minimum of 1
  // keeps page steps from being 0 in a very low window.
  return std::max<int32_t>(1, windows().clientRect(win).height() / listRowHeight(win));
}

bool showsScrollBar(WinId win, const Items& items) {
  // Without kWsVScroll there is no bar; with it, the bar appears when the rows do not fit, or
  // regardless of their number with kLbsDisableNoScroll.
  const uint32_t style = windows().style(win);
  if (!(style & kWsVScroll)) return false;
  return (style & kLbsDisableNoScroll) || intptr_t(items.rows.size()) > visibleRows(win);
}

void scrollTo(WinId win, Items& items, intptr_t top) {
  // The last full page is the furthest top: 10 rows with 4 visible stop at 6.
  const intptr_t maxTop = std::max<intptr_t>(0, intptr_t(items.rows.size()) - visibleRows(win));
  top = std::clamp<intptr_t>(top, 0, maxTop);
  if (top == items.top) return;
  items.top = top;
  invalidate(win);
}

void ensureVisible(WinId win, Items& items, intptr_t i) {
  if (!items.valid(i)) return;
  // Scrolls by the least that shows row i: above the view it becomes the first row, below it the
  // last. With top 0 and 4 visible, row 7 gives top 4, showing 4 to 7.
  if (i < items.top)
    scrollTo(win, items, i);
  else if (i >= items.top + visibleRows(win))
    scrollTo(win, items, i - visibleRows(win) + 1);
}

// The path for clicks and keys; kLbSetCurSel goes through itemsMessage instead. The selection is
// stored before the parent is told, so a handler reads the new one, and the notification comes
// only with kLbsNotify.
void userSelect(WinId win, ListState& s, intptr_t i) {
  if (!s.items.valid(i)) return;
  s.items.sel = i;
  ensureVisible(win, s.items, i);
  invalidate(win);
  if (windows().style(win) & kLbsNotify) notifyParent(win, kLbnSelChange);
}

void paintList(WinId win, ListState& s) {
  WindowSystem& ws = windows();
  ControlPaint p = beginControlPaint(win, kMsgCtlColorListBox, sysColour(SysColour::Window));
  gfx::Canvas& c = p.canvas;
  const gfx::Rect& r = p.rect;
  gfx::Rect rows = r;
  if (showsScrollBar(win, s.items)) {
    rows.right -= kScrollBarWidth;
    const gfx::Rect bar{rows.right, r.top, r.right, r.bottom};
    c.fill(bar, sysColour(SysColour::ButtonFace));
    const intptr_t count = std::max<intptr_t>(1, intptr_t(s.items.rows.size()));
    const int32_t visible = visibleRows(win), h = gfx::heightOf(bar);
    // The thumb's height is the visible share of the bar, at least 8 pixels, and its place the
    // scrolled share of what is left: h 80, 10 rows and 4 visible give a thumb of 32, and top 6,
    // the last, puts it at 48, flush with the bottom.
    const int32_t thumbH = std::max<int32_t>(8, int32_t(std::min<intptr_t>(h, h * visible / count)));
    const int32_t thumbY = count > visible ? int32_t((h - thumbH) * s.items.top / (count - visible)) : 0;
    // When all rows fit, the bar is there only for kLbsDisableNoScroll, and its track stays
    // without a thumb.
    if (count > visible || !(ws.style(win) & kLbsDisableNoScroll))
      c.fill(gfx::Rect{bar.left + 3, bar.top + thumbY, bar.right - 3, bar.top + thumbY + thumbH},
             sysColour(SysColour::ButtonShadow));
  }
  paintRows(c, rows, s.items, s.items.sel, listRowHeight(win), ws.isEnabled(win));
}

intptr_t listProc(WinId win, uint32_t code, uintptr_t wParam, intptr_t lParam) {
  WindowSystem& ws = windows();
  ListState& s = stateOf<ListState>(win);
  Items& items = s.items;
  intptr_t result = 0;
  if (itemsMessage(win, items, kListCodes, code, wParam, lParam, result)) return result;
  switch (code) {
    case kMsgGetDlgCode:
      return kDlgWantArrows | kDlgWantChars;
    case kLbGetTopIndex:
      return items.top;
    case kLbSetTopIndex:
      scrollTo(win, items, intptr_t(wParam));
      return 0;
    case kLbGetItemHeight:
      return listRowHeight(win);
    case kLbGetItemRect: {
      const intptr_t i = intptr_t(wParam);
      auto* out = reinterpret_cast<Rect*>(lParam);
      if (!items.valid(i) || !out) return kLbErr;
      const int32_t h = listRowHeight(win);
      const int32_t y = int32_t((i - items.top) * h);
      Rect c = ws.clientRect(win);
      *out = Rect{0, y, c.right - (showsScrollBar(win, items) ? kScrollBarWidth : 0), y + h};
      return 0;
    }
    case kMsgLButtonDown:
    case kMsgLButtonDblClk: {
      ws.setFocus(win);
      const int32_t x = xOf(lParam), y = yOf(lParam);
      const Rect c = ws.clientRect(win);
      if (showsScrollBar(win, items) && x >= c.right - kScrollBarWidth) {
        // Above or below the middle of the bar: a page up or down.
        const intptr_t page = visibleRows(win);
        scrollTo(win, items, items.top + (y < c.height() / 2 ? -page : page));
        return 0;
      }
      // y counts from the first shown row: top 4, row height 13 and y 30 give row 6. A click below
      // the last row is ignored and the selection stays.
      const intptr_t i = items.top + y / listRowHeight(win);
      if (items.valid(i)) userSelect(win, s, i);
      return 0;
    }
    case kMsgMouseWheel:
      // The high word of wParam is signed: 120 moves the view up 3 rows, -120 down 3. The division
      // drops the fraction, so amounts below 120 do nothing. The selection stays where it is.
      scrollTo(win, items, items.top - 3 * (int16_t(wParam >> 16) / 120));
      return 0;
    case kMsgKeyDown: {
      const intptr_t page = visibleRows(win), last = intptr_t(items.rows.size()) - 1;
      // From no selection (-1), Up, Down and Page Up all lead to row 0. In an empty list last is
      // -1, so a key leads to -1, which equals sel, or to 0, which userSelect turns away.
      intptr_t to = items.sel;
      switch (wParam) {
        case kVkUp:
          to = std::max<intptr_t>(0, items.sel - 1);
          break;
        case kVkDown:
          to = std::min(last, items.sel + 1);
          break;
        case kVkPrior:
          to = std::max<intptr_t>(0, items.sel - page);
          break;
        case kVkNext:
          to = std::min(last, std::max<intptr_t>(0, items.sel) + page);
          break;
        case kVkHome:
          to = 0;
          break;
        case kVkEnd:
          to = last;
          break;
        default:
          return ws.defaultProc(win, code, wParam, lParam);
      }
      if (to != items.sel) userSelect(win, s, to);
      return 0;
    }
    case kMsgPaint:
      paintList(win, s);
      return 0;
  }
  if (commonMessage(win, s, code, wParam, lParam, result)) return result;
  return ws.defaultProc(win, code, wParam, lParam);
}

// ---- drop-down list -----------------------------------------------------------------

struct ComboState : ControlState {
  Items items;
  int32_t droppedHeight = 100;  // the height the template gave: field and open list
  WinId list = 0;               // the open list, or 0
  intptr_t hot = -1;            // the highlighted row of the open list
};

struct DropListState : ControlState {
  WinId combo = 0;
};

int32_t fieldHeight(WinId combo) {
  return rowHeight(fontOf(combo)) + 6;
}

void closeList(WinId combo, ComboState& s) {
  WindowSystem& ws = windows();
  if (!s.list) return;
  // The state says closed before anything is destroyed or told, so a nested call, for instance
  // from a handler that moves the focus, returns at the check above. Parent and rectangle are read
  // while the list still exists, and the parent repaints the area that the list covered.
  const WinId list = std::exchange(s.list, 0);
  const WinId parent = ws.parent(list);
  const Rect r = ws.windowRect(list);
  const gfx::Rect area{r.left, r.top, r.right, r.bottom};
  ws.destroy(list);
  if (parent) invalidate(parent, &area);
  invalidate(combo);
  notifyParent(combo, kCbnCloseUp);
}

void choose(WinId combo, ComboState& s, intptr_t i) {
  if (!s.items.valid(i)) return;
  // Selection first, then close, then notify: the parent hears kCbnCloseUp and after it
  // kCbnSelChange, and in both handlers the new selection can already be read. Unlike the list
  // box, no style is asked.
  s.items.sel = i;
  closeList(combo, s);
  invalidate(combo);
  notifyParent(combo, kCbnSelChange);
}

void openList(WinId combo, ComboState& s) {
  WindowSystem& ws = windows();
  if (s.list || !ws.parent(combo)) return;
  // Told before the rows are counted, so a parent may fill the list in its handler.
  notifyParent(combo, kCbnDropDown);
  const Rect field = ws.windowRect(combo);
  const int32_t rowH = rowHeight(fontOf(combo));
  const int32_t rows = int32_t(std::max<size_t>(1, s.items.rows.size()));
  // droppedHeight covers field and list. With rows of 13 the field is 19; a template height of 100
  // leaves 81 for the list, so 3 rows give 41 pixels and 10 rows 83, the frame's 2 pixels
  // included.
  const int32_t room = std::max(rowH, s.droppedHeight - field.height());
  CreateParams p;
  p.className = std::u16string(kDropListClass);
  p.style = kWsChild | kWsVisible;
  // The list hangs below the field, so it is a child of the field's parent and not of the field.
  p.parent = ws.parent(combo);
  p.x = field.left;
  p.y = field.bottom;
  p.width = field.width();
  p.height = std::min(room, rows * rowH) + 2;
  s.list = ws.create(p);
  if (!s.list) return;
  stateOf<DropListState>(s.list).combo = combo;
  // The font has to be set before ensureVisible, which works out the visible rows from the list's
  // own font and size. top is reset because a selection set while closed was scrolled by the size
  // of the field.
  ws.send(s.list, kMsgSetFont, uintptr_t(fontHandle(s.font)), 0);
  s.hot = s.items.sel;
  s.items.top = 0;
  ensureVisible(s.list, s.items, s.items.sel);
  ws.setCapture(s.list);
  invalidate(s.list);
}

void paintCombo(WinId win, ComboState& s) {
  const bool enabled = windows().isEnabled(win);
  ControlPaint p = beginControlPaint(win, kMsgCtlColorListBox,
                                     sysColour(enabled ? SysColour::Window : SysColour::ButtonFace));
  gfx::Canvas& c = p.canvas;
  const gfx::Rect& r = p.rect;
  c.frame(r, s.focus ? sysColour(SysColour::Highlight) : sysColour(SysColour::ButtonShadow));
  const int32_t button = std::min<int32_t>(gfx::heightOf(r), 17);
  const gfx::Rect arrowBox{r.right - button, r.top + 1, r.right - 1, r.bottom - 1};
  c.fill(arrowBox, sysColour(SysColour::ButtonFace));
  dropArrow(c, arrowBox, enabled ? sysColour(SysColour::ButtonText) : sysColour(SysColour::GrayText));
  if (s.items.valid(s.items.sel))
    c.drawText(s.items.rows[size_t(s.items.sel)], gfx::Rect{r.left + 3, r.top, arrowBox.left - 2, r.bottom},
               gfx::kTextVCenter | gfx::kTextSingleLine | gfx::kTextNoPrefix | gfx::kTextEndEllipsis);
}

intptr_t comboProc(WinId win, uint32_t code, uintptr_t wParam, intptr_t lParam) {
  WindowSystem& ws = windows();
  ComboState& s = stateOf<ComboState>(win);
  Items& items = s.items;
  intptr_t result = 0;
  if (itemsMessage(win, items, kComboCodes, code, wParam, lParam, result)) return result;
  switch (code) {
    case kMsgCreate:
      // Has to be kept now: kMsgSetFont shrinks the window to the field, and the height for the
      // open list would be lost.
      if (const auto* p = reinterpret_cast<const CreateParams*>(lParam)) s.droppedHeight = p->height;
      return 0;
    case kMsgSetFont: {
      // Goes first, so that fieldHeight below measures the new font.
      commonMessage(win, s, code, wParam, lParam, result);
      // The field takes the height of one row of its font.
      const Rect r = ws.windowRect(win);
      ws.move(win, r.left, r.top, r.width(), fieldHeight(win));
      return result;
    }
    case kMsgGetDlgCode:
      // While open, the combo asks for all keys, so that Enter and Esc reach it instead of ending
      // the dialog.
      return kDlgWantArrows | kDlgWantChars | (s.list ? kDlgWantAllKeys : 0);
    case kCbShowDropDown:
      if (wParam)
        openList(win, s);
      else
        closeList(win, s);
      return 1;
    case kCbGetDroppedState:
      return s.list ? 1 : 0;
    case kMsgLButtonDown:
    case kMsgLButtonDblClk:
      ws.setFocus(win);
      if (s.list)
        closeList(win, s);
      else
        openList(win, s);
      return 0;
    case kMsgKeyDown: {
      const intptr_t last = intptr_t(items.rows.size()) - 1;
      // While open, the arrows move only hot; sel and the selection notification wait for Enter.
      // From -1 either arrow gives row 0. Other keys are swallowed.
      if (s.list) {
        if (wParam == kVkUp || wParam == kVkDown) {
          s.hot = std::clamp<intptr_t>(s.hot + (wParam == kVkUp ? -1 : 1), 0, std::max<intptr_t>(0, last));
          invalidate(s.list);
        } else if (wParam == kVkReturn) {
          if (items.valid(s.hot))
            choose(win, s, s.hot);
          else
            closeList(win, s);
        } else if (wParam == kVkEscape || wParam == kVkF4) {
          closeList(win, s);
        }
        return 0;
      }
      intptr_t to = items.sel;
      if (wParam == kVkUp)
        to = std::max<intptr_t>(0, items.sel - 1);
      else if (wParam == kVkDown)
        to = std::min(last, items.sel + 1);
      else if (wParam == kVkHome)
        to = 0;
      else if (wParam == kVkEnd)
        to = last;
      else if (wParam == kVkF4) {
        openList(win, s);
        return 0;
      } else
        return ws.defaultProc(win, code, wParam, lParam);
      // While closed, a key selects at once through choose, whose closeList then has nothing to
      // do, so the parent gets kCbnSelChange alone. valid turns away the 0 that Up and Home give
      // in an empty list.
      if (to != items.sel && items.valid(to)) choose(win, s, to);
      return 0;
    }
    case kMsgKillFocus:
      closeList(win, s);
      break;
    case kMsgEnable:
      if (!wParam) closeList(win, s);
      break;
    case kMsgDestroy:
      // The list is a child of the parent and so would outlive its field.
      closeList(win, s);
      break;
    case kMsgPaint:
      paintCombo(win, s);
      return 0;
  }
  if (commonMessage(win, s, code, wParam, lParam, result)) return result;
  return ws.defaultProc(win, code, wParam, lParam);
}

// The open list of a drop-down list: rows of its owner's entries; it holds the mouse
// while open, so a press anywhere else closes it.
intptr_t dropListProc(WinId win, uint32_t code, uintptr_t wParam, intptr_t lParam) {
  WindowSystem& ws = windows();
  DropListState& d = stateOf<DropListState>(win);
  // Messages during create arrive before combo is set, and the owner may be gone; without a living
  // owner there are no entries to use.
  if (!ws.isWindow(d.combo)) return ws.defaultProc(win, code, wParam, lParam);
  ComboState& s = stateOf<ComboState>(d.combo);
  const Rect c = ws.clientRect(win);
  const int32_t rowH = rowHeight(fontOf(d.combo));
  auto rowAt = [&](intptr_t lp) -> intptr_t {
    const int32_t x = xOf(lp), y = yOf(lp);
    // The rows lie inside the 1-pixel frame: y 0 and the last line give -1, and so do the empty
    // space below the rows and points outside the window, which the mouse capture brings here.
    if (x < 0 || y < 1 || x >= c.width() || y >= c.height() - 1) return -1;
    const intptr_t i = s.items.top + (y - 1) / rowH;
    return s.items.valid(i) ? i : -1;
  };
  switch (code) {
    case kMsgMouseMove: {
      const intptr_t i = rowAt(lParam);
      if (i >= 0 && i != s.hot) {
        s.hot = i;
        invalidate(win);
      }
      return 0;
    }
    case kMsgLButtonDown:
      // A press anywhere but on a row closes the list (one on the field too: the list
      // holds the mouse, so the field does not open it again).
      if (rowAt(lParam) < 0) closeList(d.combo, s);
      return 0;
    case kMsgLButtonUp: {
      // The release chooses, not the press. One outside the rows, such as the end of the click
      // that opened the list, still on the field, gives -1 and leaves the list open.
      const intptr_t i = rowAt(lParam);
      if (i >= 0) choose(d.combo, s, i);
      return 0;
    }
    case kMsgMouseWheel:
      scrollTo(win, s.items, s.items.top - 3 * (int16_t(wParam >> 16) / 120));
      return 0;
    case kMsgPaint: {
      gfx::Canvas canvas = beginPaint(win);
      const gfx::Rect r = toGfx(c);
      canvas.setFont(fontOf(d.combo));
      canvas.setBkMode(gfx::BkMode::Transparent);
      canvas.setTextColour(sysColour(SysColour::WindowText));
      canvas.fill(r, sysColour(SysColour::Window));
      canvas.frame(r, sysColour(SysColour::WindowText));
      paintRows(canvas, gfx::Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, s.items, s.hot, rowH,
                true);
      return 0;
    }
  }
  intptr_t result = 0;
  if (commonMessage(win, d, code, wParam, lParam, result)) return result;
  return ws.defaultProc(win, code, wParam, lParam);
}

}  // namespace

// kDropListClass is needed as well: openList creates the open list under that name.
void registerListClasses() {
  registerControl(kListBoxClass, listProc);
  registerControl(kComboBoxClass, comboProc);
  registerControl(kDropListClass, dropListProc);
}

}  // namespace plat::ui
