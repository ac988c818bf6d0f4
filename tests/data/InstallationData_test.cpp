// The installation data of the repository (data/): the program folder the data tool makes
// from it passes the layout check at every screen size, and the English language table
// holds every key the programs and the layouts look up.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tools/layoutcheck/LayoutCheck.h"
#include "tools/mkdata/Installation.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = CVN_SOURCE_DIR;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(InstallationData, EveryLayoutLoadsWithoutAnErrorAtEveryScreenSize) {
  std::string templ = (fs::temp_directory_path() / "cvndata.XXXXXX").string();
  const fs::path root = ::mkdtemp(templ.data());
  std::string error;
  ASSERT_TRUE(mkdata::BuildInstallation((kSource / "data").string(), (root / "prog").string(),
                                        mkdata::GeneratedInstallationFiles(), error))
      << error;
  std::ostringstream out;
  EXPECT_EQ(layoutcheck::CheckProgramFolder((root / "prog").string(), out), 0) << out.str();
  fs::remove_all(root);
}

// The keys of the [lng] section of a language file.
std::set<std::string> LanguageKeys(const std::string& text) {
  std::set<std::string> keys;
  std::istringstream lines(text);
  bool inLng = false;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      inLng = line == "[lng]";
      continue;
    }
    const size_t equals = line.find('=');
    if (inLng && equals != std::string::npos && line[0] != ';') keys.insert(line.substr(0, equals));
  }
  return keys;
}

bool KeyChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Upper-case keys: "GAME_LAB_LEVEL", an upper-case word, then words after underscores.
bool ShapedLikeAKey(const std::string& s) {
  const size_t underscore = s.find('_');
  if (s.empty() || !std::isupper(static_cast<unsigned char>(s[0])) || underscore == std::string::npos ||
      underscore + 1 == s.size())
    return false;
  for (size_t i = 0; i < underscore; ++i)
    if (!std::isupper(static_cast<unsigned char>(s[i])) && !std::isdigit(static_cast<unsigned char>(s[i])))
      return false;
  return std::all_of(s.begin(), s.end(), KeyChar) && s.find("__") == std::string::npos;
}

// The literals u"..." of a text (without escapes), with where each starts.
std::vector<std::pair<size_t, std::string>> WideLiterals(const std::string& text) {
  std::vector<std::pair<size_t, std::string>> out;
  for (size_t at = text.find("u\""); at != std::string::npos; at = text.find("u\"", at + 1)) {
    if (at > 0 && KeyChar(text[at - 1])) continue;
    const size_t end = text.find('"', at + 2);
    if (end == std::string::npos) break;
    out.emplace_back(at, text.substr(at + 2, end - at - 2));
    at = end;
  }
  return out;
}

// The keys a program's source looks up: every literal given to a language lookup
// ("GetText(...)", "LangText(...)") and every literal shaped like the upper-case keys,
// which screens also keep in tables and hand to helpers.
void KeysOfSource(const std::string& text, std::set<std::string>& keys) {
  const auto literals = WideLiterals(text);
  for (const auto& [at, literal] : literals)
    if (ShapedLikeAKey(literal)) keys.insert(literal);
  for (const std::string call : {"GetText(", "LangText("}) {
    for (size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
      size_t end = at + call.size();
      for (int depth = 1; end < text.size() && depth > 0; ++end)
        depth += text[end] == '(' ? 1 : text[end] == ')' ? -1 : 0;
      for (const auto& [where, literal] : literals)
        if (where > at && where < end && !literal.empty() && literal.find('\\') == std::string::npos)
          keys.insert(literal);
    }
  }
}

// The keys named by references LNG(KEY).
void References(const std::string& text, std::set<std::string>& keys) {
  for (size_t at = text.find("LNG("); at != std::string::npos; at = text.find("LNG(", at + 1)) {
    const size_t close = text.find(')', at);
    if (close == std::string::npos) break;
    const std::string key = text.substr(at + 4, close - at - 4);
    if (!key.empty() && std::all_of(key.begin(), key.end(), KeyChar)) keys.insert(key);
  }
}

TEST(InstallationData, TheEnglishTableHoldsEveryKeyTheProgramsAndLayoutsLookUp) {
  const std::set<std::string> english = LanguageKeys(ReadFile(kSource / "data/install/Lng/ENG.ini"));
  ASSERT_FALSE(english.empty());

  std::set<std::string> used;
  for (const auto& entry : fs::recursive_directory_iterator(kSource / "client")) {
    const std::string path = entry.path().string();
    if (!entry.is_regular_file() || !(EndsWith(path, ".cpp") || EndsWith(path, ".h"))) continue;
    // Tests and their kits use keys of their own language files.
    if (EndsWith(path, "_test.cpp") || EndsWith(path, "_fuzz.cpp") ||
        path.find("/testing/") != std::string::npos)
      continue;
    KeysOfSource(ReadFile(entry.path()), used);
  }
  // Not keys: the text a missing key reads as, and the input-method event suffixes.
  for (const char* notKey : {"E_rr_oR", "IME_STARTCOMP", "IME_ENDCOMP"}) used.erase(notKey);
  ASSERT_TRUE(used.count("GAME_LAB_LEVEL") && used.count("FileSysErTtl01"))
      << "the source scan found nothing";

  // Layouts and the language table itself refer to keys as LNG(KEY).
  std::vector<fs::path> data = {kSource / "data/install/Lng/ENG.ini"};
  for (const auto& entry : fs::recursive_directory_iterator(kSource / "data"))
    if (entry.is_regular_file() && EndsWith(entry.path().string(), ".xml")) data.push_back(entry.path());
  for (const fs::path& file : data) References(ReadFile(file), used);

  std::string missing;
  for (const std::string& key : used)
    if (!english.count(key)) missing += " " + key;
  EXPECT_TRUE(missing.empty()) << "keys missing from data/install/Lng/ENG.ini:" << missing;
}

}  // namespace
