// The dialog template reader.
#include "platform/ui/DialogTemplate.h"

#include <charconv>
#include <set>

#include "platform/core/Utf.h"
#include "platform/ui/Controls.h"

namespace plat::ui {

namespace {

// Maps a control word to its window class and starting style. Several words share the button class
// and differ only in style.
struct Kind {
  std::string_view word;
  std::u16string_view cls;
  uint32_t style;
};

constexpr Kind kKinds[] = {
    {"button", kButtonClass, kBsPushButton},
    {"defbutton", kButtonClass, kBsDefPushButton},
    {"checkbox", kButtonClass, kBsCheckBox},
    {"autocheckbox", kButtonClass, kBsAutoCheckBox},
    {"radio", kButtonClass, kBsRadioButton},
    {"autoradio", kButtonClass, kBsAutoRadioButton},
    {"groupbox", kButtonClass, kBsGroupBox},
    {"ownerdraw", kButtonClass, kBsOwnerDraw},
    {"label", kStaticClass, kSsLeft},
    {"edit", kEditClass, 0},
    {"listbox", kListBoxClass, 0},
    {"droplist", kComboBoxClass, kCbsDropDownList},
    {"slider", kSliderClass, 0},
    {"progress", kProgressClass, 0},
};

// A flag word may have several rows, one for each class, each with its own bits.
struct Flag {
  std::string_view word;
  uint32_t set;
  std::u16string_view cls = {};  // empty: any kind
};

// "notify" sets kSsNotify on a label but kLbsNotify on a list box. A new class-specific flag needs
// its class here, or its bits would be set on controls where they mean something else.
constexpr Flag kFlags[] = {
    {"disabled", kWsDisabled},
    {"tabstop", kWsTabStop},
    {"group", kWsGroup},
    {"vscroll", kWsVScroll},
    {"hscroll", kWsHScroll},
    {"border", kWsBorder},
    {"notify", kSsNotify, kStaticClass},
    {"notify", kLbsNotify, kListBoxClass},
    {"sort", kLbsSort, kListBoxClass},
    {"sort", kCbsSort, kComboBoxClass},
    {"center", kSsCenter, kStaticClass},
    {"right", kSsRight, kStaticClass},
    {"endellipsis", kSsEndEllipsis, kStaticClass},
    {"wordellipsis", kSsWordEllipsis, kStaticClass},
    {"nointegralheight", kLbsNoIntegralHeight, kListBoxClass},
    {"disablenoscroll", kLbsDisableNoScroll, kListBoxClass},
};

// "center" and "taskbar" are missing because they set booleans of the template, not style bits;
// the parser handles them before it searches this table.
constexpr Flag kDialogStyles[] = {
    {"popup", kWsPopup},     {"child", kWsChild},         {"caption", kWsCaption},
    {"sysmenu", kWsSysMenu}, {"modalframe", kWsDlgFrame}, {"visible", kWsVisible},
};

// Words of one line; a quoted word keeps its blanks and its escapes are resolved.
struct Token {
  std::string text;
  // Tells a text from a keyword: "hidden" in quotes is a control's text, without quotes it is a
  // flag.
  bool quoted = false;
};

// Appends the words to out, or returns false with the reason in why. An unquoted word has at least
// one character; only a quoted one can be empty.
bool tokenize(std::string_view line, std::vector<Token>& out, std::string& why) {
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    // Counting '\r' as a blank lets templates with CRLF line ends read the same.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    Token t;
    // A quote opens a text only at the start of a word; inside an unquoted word it is an ordinary
    // character.
    if (c == '"') {
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d == '\\') {
          // A backslash at the very end of the line leaves closed false, so it is reported as a
          // missing closing quote.
          if (i >= line.size()) break;
          const char e = line[i++];
          if (e == 'n')
            t.text += '\n';
          else if (e == '"' || e == '\\')
            t.text += e;
          else {
            why = "unknown escape in a text";
            return false;
          }
        } else {
          t.text += d;
        }
      }
      if (!closed) {
        why = "a text without its closing quote";
        return false;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') t.text += line[i++];
    }
    out.push_back(std::move(t));
  }
  return true;
}

// The whole word must be a number within lo to hi: "10x" fails because p stops before the x, and a
// value too big for int fails through ec. out may already be changed when the range test fails, so
// callers must drop it on false.
bool number(const Token& t, int lo, int hi, int& out) {
  if (t.quoted || t.text.empty()) return false;
  const char* end = t.text.data() + t.text.size();
  auto [p, ec] = std::from_chars(t.text.data(), end, out);
  return ec == std::errc() && p == end && out >= lo && out <= hi;
}

}  // namespace

// Stops at the first bad line and returns nothing of what was read so far. *error is written only
// on refusal.
std::optional<DialogTemplate> parseDialogTemplate(std::string_view text, std::string* error) {
  DialogTemplate t;
  bool haveHeader = false;
  std::set<int> ids;
  int lineNo = 0;
  std::string why;
  // lineNo is captured by reference, so the message names the line being read at the time of the
  // call.
  auto refuse = [&](const std::string& reason) {
    if (error) *error = "dialog template line " + std::to_string(lineNo) + ": " + reason;
    return std::optional<DialogTemplate>();
  };
  size_t start = 0;
  // With <=, an empty text still counts as one line. For "ab\ncd", start goes 0, 3, then 6, which
  // is past the size of 5 and ends the loop.
  while (start <= text.size()) {
    const size_t end = text.find('\n', start);
    const std::string_view line =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    start = end == std::string_view::npos ? text.size() + 1 : end + 1;
    ++lineNo;
    std::vector<Token> tok;
    if (!tokenize(line, tok, why)) return refuse(why);
    // tok[0].text[0] exists because an unquoted word is never empty, and the quoted test comes
    // first.
    if (tok.empty() || (!tok[0].quoted && tok[0].text[0] == '#')) continue;
    const std::string& word = tok[0].text;

    if (word == "dialog") {
      if (haveHeader) return refuse("a second dialog line");
      // The count is tested first, so the indexes that follow are valid.
      if (tok.size() < 4 || !number(tok[1], 0, 65535, t.id) || !number(tok[2], 1, kMaxDialogUnits, t.width) ||
          !number(tok[3], 1, kMaxDialogUnits, t.height))
        return refuse("a dialog line is: dialog, id, width, height, style words");
      for (size_t i = 4; i < tok.size(); ++i) {
        const std::string& w = tok[i].text;
        if (w == "center") {
          t.center = true;
          continue;
        }
        if (w == "taskbar") {
          t.taskbar = true;
          continue;
        }
        bool known = false;
        for (const Flag& f : kDialogStyles)
          if (f.word == w) {
            t.style |= f.set;
            known = true;
          }
        if (!known || tok[i].quoted) return refuse("unknown dialog style \"" + w + "\"");
      }
      haveHeader = true;
      continue;
    }
    // Controls are checked against the dialog's size, which must therefore be known before them.
    if (!haveHeader) return refuse("the template must begin with its dialog line");

    if (word == "font") {
      // The face limit counts UTF-8 bytes before conversion, while caption and control texts are
      // measured in UTF-16 units afterwards. A later font line replaces an earlier one.
      if (tok.size() != 3 || !tok[1].quoted || tok[1].text.empty() || tok[1].text.size() > 64 ||
          !number(tok[2], 1, 72, t.fontPoints))
        return refuse("a font line is: font, quoted face, points 1 to 72");
      t.fontFace = utf8ToUtf16(tok[1].text);
      continue;
    }
    if (word == "caption") {
      if (tok.size() != 2 || !tok[1].quoted) return refuse("a caption line is: caption, quoted text");
      t.caption = utf8ToUtf16(tok[1].text);
      if (t.caption.size() > kMaxText) return refuse("caption too long");
      continue;
    }

    ControlEntry c;
    // Index of the id: 1 for the kinds in the table, 2 after "custom" and its class name. The
    // shared code below reads five numbers from there.
    size_t at = 1;
    const Kind* kind = nullptr;
    for (const Kind& k : kKinds)
      if (k.word == word) kind = &k;
    if (kind) {
      c.className = std::u16string(kind->cls);
      c.style = kind->style;
    } else if (word == "custom") {
      if (tok.size() < 2 || tok[1].quoted || tok[1].text.size() > 64)
        return refuse("custom needs a class name");
      c.className = utf8ToUtf16(tok[1].text);
      at = 2;
    } else {
      return refuse("unknown kind of control \"" + word + "\"");
    }
    if (tok.size() < at + 5 || !number(tok[at], -1, 65535, c.id) ||
        !number(tok[at + 1], 0, kMaxDialogUnits, c.x) || !number(tok[at + 2], 0, kMaxDialogUnits, c.y) ||
        !number(tok[at + 3], 1, kMaxDialogUnits, c.width) ||
        !number(tok[at + 4], 1, kMaxDialogUnits, c.height))
      return refuse("a control line is: kind, id, x, y, width, height, text, flags");
    at += 5;
    if (at < tok.size() && tok[at].quoted) {
      c.text = utf8ToUtf16(tok[at].text);
      if (c.text.size() > kMaxText) return refuse("control text too long");
      ++at;
    }
    // Visible is the default, so "hidden" sets no bit but holds one back after all flags are read.
    bool hidden = false;
    for (; at < tok.size(); ++at) {
      const std::string& w = tok[at].text;
      if (tok[at].quoted) return refuse("a text may come only once, before the flags");
      if (w == "hidden") {
        hidden = true;
        continue;
      }
      // Two results give two messages: "sort" on a button is known but does not apply, while
      // "sparkly" is unknown. On a drop-down list, "sort" passes over the list box row and takes
      // the combo box row.
      bool known = false, applies = false;
      for (const Flag& f : kFlags) {
        if (f.word != w) continue;
        known = true;
        if (!f.cls.empty() && f.cls != c.className) continue;
        c.style |= f.set;
        applies = true;
      }
      if (!known) return refuse("unknown flag \"" + w + "\"");
      if (!applies) return refuse("flag \"" + w + "\" does not apply to a " + word);
    }
    if (!hidden) c.style |= kWsVisible;
    // A drop-down list's height includes its open list; only its field must fit.
    const int shownHeight = c.className == kComboBoxClass ? std::min(c.height, 14) : c.height;
    // Touching the edge is allowed: in a dialog 100 wide, x 90 with width 10 fits and x 95 does
    // not. A drop-down list at y 320, height 100, in a dialog 342 high counts as 320 + 14 = 334
    // and fits. The limits on each number keep the sums far from overflow.
    if (c.x + c.width > t.width || c.y + shownHeight > t.height)
      return refuse("control " + std::to_string(c.id) + " lies outside the dialog");
    // -1 means no id, so it may repeat and never enters the set.
    if (c.id != -1 && !ids.insert(c.id).second)
      return refuse("id " + std::to_string(c.id) + " is used twice");
    if (t.controls.size() >= kMaxControls) return refuse("too many controls");
    t.controls.push_back(std::move(c));
  }
  // Reached when the text holds only blank lines and comments. The line is set to 1, as the count
  // would otherwise name the last line.
  if (!haveHeader) {
    lineNo = 1;
    return refuse("the template must begin with its dialog line");
  }
  return t;
}

// The height is points * 4 / 3 rounded up, plus 2. For 8 points: 34 / 3 = 11, so y is 13 and x is
// 6.
BaseUnits dialogBaseUnits(int points) {
  const int y = (points * 4 + 2) / 3 + 2;
  return BaseUnits{y / 2, y};
}

// Adding half the divisor before dividing rounds to the nearest for units of zero or more: 354
// units at base 6 give (2124 + 2) / 4 = 531.
int dluToPixelsX(int units, const BaseUnits& base) {
  return (units * base.x + 2) / 4;
}

// The same with eighths: 342 units at base 13 give (4446 + 4) / 8 = 556.
int dluToPixelsY(int units, const BaseUnits& base) {
  return (units * base.y + 4) / 8;
}

}  // namespace plat::ui
