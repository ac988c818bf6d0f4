// Script verbs for dialogs.
#include "platform/ui/DialogVerbs.h"

#include <charconv>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/core/Utf.h"
#include "platform/gfx/ImageLoader.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Paint.h"

namespace plat::ui {

namespace {

// A whole number at the start of the argument, and the rest after its blanks.
bool takeNumber(std::string& rest, int& out) {
  const size_t end = rest.find_first_of(" \t");
  const std::string word = rest.substr(0, end);
  auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
  // The word has to be a number to its last character: "11x" reads 11 but leaves p before the x
  // and is refused, as are a leading blank (an empty word) and a number too large for int. On
  // refusal rest keeps its text, but out may already hold the digits read.
  if (word.empty() || ec != std::errc() || p != word.data() + word.size()) return false;
  const size_t next = end == std::string::npos ? std::string::npos : rest.find_first_not_of(" \t", end);
  // Only the blanks after the number go, so "24 two words" leaves "two words". A number with
  // nothing after it leaves an empty string, which callers use to detect extra or absent words.
  rest = next == std::string::npos ? std::string() : rest.substr(next);
  return true;
}

// Passes ok through, so a verb can join the parse and the action with && and the action runs only
// on a well-formed argument.
bool needs(bool ok, const char* what, std::string& error) {
  if (!ok) error = std::string("expected ") + what;
  return ok;
}

bool writeFile(const std::string& path, const std::string& text, bool append, std::string& error) {
  std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  out << text;
  // The stream buffers, so success is known only after the flush; a failed open has already set
  // the stream's fail state and ends up here too.
  if (!out.flush()) {
    error = "the file cannot be written";
    return false;
  }
  return true;
}

using Verb = bool (*)(std::string argument, std::string& error);

bool press(std::string a, std::string& error) {
  int id = 0;
  return needs(takeNumber(a, id) && a.empty(), "a control id", error) && pressControl(id, &error);
}

bool choose(std::string a, std::string& error) {
  int id = 0, row = 0;
  // && takes the numbers from left to right, each call cutting its word off a: "20 1" gives id 20,
  // row 1 and an empty rest.
  return needs(takeNumber(a, id) && takeNumber(a, row) && a.empty(), "a control id and a row", error) &&
         chooseRow(id, row, &error);
}

bool typeinto(std::string a, std::string& error) {
  int id = 0;
  return needs(takeNumber(a, id), "a control id and the text", error) && typeInto(id, utf8ToUtf16(a), &error);
}

bool slide(std::string a, std::string& error) {
  int id = 0, position = 0;
  return needs(takeNumber(a, id) && takeNumber(a, position) && a.empty(), "a control id and a position",
               error) &&
         slideTo(id, position, &error);
}

bool read(std::string a, std::string& error) {
  int id = 0;
  if (!needs(takeNumber(a, id) && !a.empty(), "a control id and a file", error)) return false;
  auto text = controlText(id, &error);
  // Appending lets several reads collect in one file, while dump starts its file afresh.
  return text && writeFile(a, std::to_string(id) + " \"" + utf16ToUtf8(*text) + "\"\n", true, error);
}

bool dump(std::string a, std::string& error) {
  const WinId top = windows().foreground();
  if (!needs(!a.empty(), "a file", error)) return false;
  if (!top) {
    error = "no window is in the foreground";
    return false;
  }
  return writeFile(a, describeWindow(top), false, error);
}

bool shot(std::string a, std::string& error) {
  const WinId top = windows().foreground();
  if (!needs(!a.empty(), "a file", error)) return false;
  const gfx::Bitmap* picture = top ? surface(top) : nullptr;
  if (!picture) {
    error = top ? "the window in the foreground has no picture" : "no window is in the foreground";
    return false;
  }
  if (gfx::savePng(imageOf(*picture), a) != 0) {
    error = "the file cannot be written";
    return false;
  }
  return true;
}

// Built on first use; std::map keeps it ordered by verb, so dialogVerbNames lists choose first and
// typeinto last.
const std::map<std::string, Verb>& verbs() {
  static const std::map<std::string, Verb> table = {
      {"press", press}, {"choose", choose}, {"typeinto", typeinto}, {"slide", slide},
      {"read", read},   {"dump", dump},     {"shot", shot},
  };
  return table;
}

using Condition = std::optional<bool> (*)(std::string argument, std::string& error);

std::optional<bool> waitenabled(std::string a, std::string& error) {
  int id = 0;
  if (!needs(takeNumber(a, id) && a.empty(), "a control id", error)) return std::nullopt;
  const WinId c = findControl(id, &error);
  // The && gives a plain bool, so a missing control (c is 0) becomes false rather than an empty
  // optional, and isEnabled is not asked about it.
  return c && windows().isEnabled(c);
}

std::optional<bool> waitrows(std::string a, std::string& error) {
  int id = 0, count = 0;
  if (!needs(takeNumber(a, id) && takeNumber(a, count) && a.empty(), "a control id and a row count", error))
    return std::nullopt;
  const WinId c = findControl(id, &error);
  if (!c) return false;
  const WindowClass* wc = windows().windowClass(c);
  const std::u16string cls = wc ? wc->name : std::u16string();
  // Both classes count rows, but each under its own message code; -1 marks a control of another
  // class, for which waiting cannot help, hence the empty result below.
  const intptr_t rows = cls == kListBoxClass    ? windows().send(c, kLbGetCount, 0, 0)
                        : cls == kComboBoxClass ? windows().send(c, kCbGetCount, 0, 0)
                                                : -1;
  if (rows < 0) {
    error = "control " + std::to_string(id) + " is no list";
    return std::nullopt;
  }
  // Set before the comparison, so a false result comes with the count found. It is filled in even
  // when the condition holds, so callers must go by the result and not by error.
  error = "the list holds " + std::to_string(rows) + " rows";
  return rows == count;
}

std::optional<bool> waittext(std::string a, std::string& error) {
  int id = 0;
  if (!needs(takeNumber(a, id), "a control id and the text", error)) return std::nullopt;
  auto text = controlText(id, &error);
  if (!text) return false;
  error = "the text is \"" + utf16ToUtf8(*text) + "\"";
  // The comparison is exact, in UTF-8: case and trailing blanks count, and an argument with only
  // the id matches an empty text.
  return utf16ToUtf8(*text) == a;
}

const std::map<std::string, Condition>& conditions() {
  static const std::map<std::string, Condition> table = {
      {"waitenabled", waitenabled}, {"waitrows", waitrows}, {"waittext", waittext}};
  return table;
}

}  // namespace

const std::vector<std::string>& dialogConditionNames() {
  // The names are collected once, from the same table that checkDialogCondition searches, so an
  // entry added there shows up here by itself.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const auto& [name, condition] : conditions()) n.push_back(name);
    return n;
  }();
  return names;
}

std::optional<bool> checkDialogCondition(const std::string& verb, const std::string& argument,
                                         std::string& error) {
  auto it = conditions().find(verb);
  if (it == conditions().end()) {
    error = "unknown verb";
    return std::nullopt;
  }
  return it->second(argument, error);
}

const std::vector<std::string>& dialogVerbNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const auto& [name, verb] : verbs()) n.push_back(name);
    return n;
  }();
  return names;
}

bool runDialogVerb(const std::string& verb, const std::string& argument, std::string& error) {
  auto it = verbs().find(verb);
  if (it == verbs().end()) {
    error = "unknown verb";
    return false;
  }
  return it->second(argument, error);
}

}  // namespace plat::ui
