// The word filter.
#include "client/cvn/game/shell/WordFilter.h"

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
  SplitString(lists_[list == 0 ? 0 : 1], text, u"\r\n", 0);
}

bool WordFilter::Contains(const std::u16string& text, int list) const {
  for (const std::u16string& word : List(list))
    if (!word.empty() && text.find(word) != std::u16string::npos) return true;
  return false;
}

std::u16string WordFilter::Mask(const std::u16string& text, int list) const {
  std::u16string out = text;
  for (const std::u16string& word : List(list))
    if (!word.empty()) ReplaceString(out, word, u"**", 0);
  return out;
}
