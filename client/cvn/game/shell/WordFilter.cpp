// The word filter.
#include "client/cvn/game/shell/WordFilter.h"

#include <algorithm>

#include "client/cvn/engine/package/zPak.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/StringUtil.h"

void WordFilter::Load() {
  if (!WildcardMatch(GetLanguageTable().GetFileName(), u"*CHS.*")) return;
  const char* const files[2] = {"\\Pic\\wordfilter1.txt", "\\Pic\\wordfilter2.txt"};
  for (int list = 0; list < 2; ++list) {
    Vorn::ByteBuffer bytes;
    if (!Vorn::GetzPak().GetFileAsStream(files[list], bytes) || bytes.empty()) continue;
    SetList(list, std::string(bytes.begin(), bytes.end()));
  }
}

void WordFilter::SetList(int list, const std::string& fileBytes) {
  // The first three bytes are the byte-order mark; the text ends at the first zero byte.
  std::string utf8 = fileBytes.size() > 3 ? fileBytes.substr(3) : std::string();
  utf8 = utf8.substr(0, utf8.find('\0'));
  std::u16string text = Utf8ToWide(utf8);
  for (const char16_t* separator : {u"（", u"、", u"）", u"(", u")"})
    ReplaceText(text, separator, u"\r\n", 0);
  ReplaceText(text, u"\r\n\r\n", u"\r\n", 0);
  const int n = list == 0 ? 0 : 1;
  SplitString(lists_[n], text, u"\r\n", 0);
  matchers_[n].Build(lists_[n]);
  starred_[n].clear();
  for (size_t i = 0; i < lists_[n].size(); ++i)
    if (lists_[n][i].find(u'*') != std::u16string::npos) starred_[n].push_back(int32_t(i));
}

bool WordFilter::Contains(const std::u16string& text, int list) const {
  return matchers_[list == 0 ? 0 : 1].ContainsAny(text);
}

std::u16string WordFilter::Mask(const std::u16string& text, int list) const {
  // Replacing words one after another in list order, as a user of the lists expects, but
  // only the words that occur in the text: a word without '*' that does not occur cannot
  // occur after masking either, since any new occurrence spans an inserted "**".
  const int n = list == 0 ? 0 : 1;
  const std::vector<std::u16string>& words = lists_[n];
  std::vector<bool> found(words.size(), false);
  std::vector<int32_t> apply = starred_[n];
  matchers_[n].FindAll(text, found, apply);
  if (apply.empty()) return text;
  std::sort(apply.begin(), apply.end());
  apply.erase(std::unique(apply.begin(), apply.end()), apply.end());
  std::u16string out = text;
  for (int32_t i : apply) ReplaceString(out, words[i], u"**", 0);
  return out;
}
