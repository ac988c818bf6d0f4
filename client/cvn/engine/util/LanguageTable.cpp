// The language table: file choice, text lookup with the English fallback, nested
// references and escapes.
#include "client/cvn/engine/util/LanguageTable.h"

#include "client/cvn/engine/util/FileUtil.h"
#include "client/cvn/engine/util/Settings.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "platform/text/Numbers.h"

namespace Vorn {

namespace {

constexpr int kTextSize = 512;  // a text holds at most 511 characters
constexpr int kNameSize = 266;
constexpr std::u16string_view kCfg = u"cfg";
constexpr std::u16string_view kLng = u"lng";

// Limits of "LNG(...)" expansion, so that a text referring to itself (directly or in a
// ring) ends instead of recursing without end.
constexpr int kMaxDepth = 16;
constexpr int kMaxReferences = 256;

std::u16string LanguageFile(std::u16string_view name) {
  return GetProgramDir() + u"\\Lng\\" + std::u16string(name) + u".ini";
}

std::u16string EnglishFile() {
  return LanguageFile(u"ENG");
}

bool SameAsciiCaseless(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i];
    char16_t y = b[i];
    if (x >= u'a' && x <= u'z') x = char16_t(x - 32);
    if (y >= u'a' && y <= u'z') y = char16_t(y - 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

struct LanguageTable::Expansion {
  std::u16string file;  // the current file, fixed for the whole lookup
  int depth = 0;
  int references = 0;
};

std::u16string LanguageTable::Choose(std::u16string_view name) {
  std::u16string file = LanguageFile(name);
  if (FileExists(file)) return file;
  file = LanguageFile(GetUserLanguageAbbrev());
  if (FileExists(file)) return file;
  return EnglishFile();
}

void LanguageTable::Load(std::u16string_view name) {
  std::u16string file = Choose(name);
  const std::u16string include = ReadIniString(kCfg, u"include", kMissingText, kNameSize, file);
  if (include != kMissingText) file = Choose(include);
  std::lock_guard<std::mutex> lock(mutex_);
  path_ = std::move(file);
}

std::u16string LanguageTable::GetText(std::u16string_view key) {
  Expansion e;
  e.file = GetFileName();
  return Lookup(key, e);
}

std::u16string LanguageTable::Lookup(std::u16string_view key, Expansion& e) {
  std::u16string text = ReadIniString(kLng, key, kMissingText, kTextSize, e.file);
  if (text == kMissingText) {
    const std::u16string english = EnglishFile();
    if (!SameAsciiCaseless(e.file, english)) {
      text = ReadIniString(kLng, key, kMissingText, kTextSize, english);
      if (text == kMissingText) WriteIniString(kLng, key, kMissingText, english);
    }
  }

  // Nested references: the first "LNG(" and the first ")" after it, replaced by the fully
  // expanded text of the key between them, again from the start until none is left.
  ++e.depth;
  for (;;) {
    const size_t open = text.find(u"LNG(");
    if (open == std::u16string::npos) break;
    const size_t close = text.find(u')', open + 4);
    if (close == std::u16string::npos) break;
    if (e.depth > kMaxDepth || e.references >= kMaxReferences) {
      e.references = kMaxReferences;  // a ring: stop every level of this lookup
      break;
    }
    ++e.references;
    const std::u16string inner = Lookup(std::u16string_view(text).substr(open + 4, close - open - 4), e);
    text.replace(open, close - open + 1, inner);
  }
  --e.depth;

  ReplaceString(text, u"\\space", u" ", 0);
  ReplaceString(text, u"\\n", u"\n", 0);
  ReplaceString(text, u"\\t", u"\t", 0);
  return text;
}

std::u16string LanguageTable::GetFontName() {
  return ReadIniString(kCfg, u"Font", u"System", kNameSize, GetFileName());
}

int LanguageTable::GetFontSize() {
  return plat::wtoi(ReadIniString(kCfg, u"FontSize", u"9", kNameSize, GetFileName()));
}

std::u16string LanguageTable::GetFileName() {
  std::lock_guard<std::mutex> lock(mutex_);
  return path_;
}

LanguageTable& GetLanguageTable() {
  static LanguageTable table;
  return table;
}

void LoadLanguageFromSettings() {
  if (ReadSetting(Setting::kLanguage) == Setting::kLanguage.def) {
    const std::u16string abbrev = GetUserLanguageAbbrev();
    GetLanguageTable().Load(abbrev);
    WriteSetting(Setting::kLanguage.section, Setting::kLanguage.key, abbrev);
  } else {
    GetLanguageTable().Load(ReadSetting(Setting::kLanguageSecond));
  }
}

}  // namespace Vorn
