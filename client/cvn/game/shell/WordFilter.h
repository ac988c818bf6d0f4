// The word filter: two lists of banned words, read only with a Simplified Chinese language
// table. List 0 refuses names and inputs that contain a word; list 1 masks words in chat
// lines with "**". Each list keeps a matcher, so a text is searched once for all words.
#pragma once

#include <string>
#include <vector>

#include "client/cvn/game/shell/WordMatcher.h"

class WordFilter {
 public:
  // Reads "\Pic\wordfilter1.txt" into list 0 and "\Pic\wordfilter2.txt" into list 1 from
  // the package, when the language file matches "*CHS.*".
  void Load();
  // Whether a non-empty word of the list occurs in the text (exact, case-sensitive).
  bool Contains(const std::u16string& text, int list) const;
  // Each non-empty word of the list, in list order, replaced by "**".
  std::u16string Mask(const std::u16string& text, int list) const;

  // Fills a list from a file's bytes (byte-order mark first, then UTF-8).
  void SetList(int list, const std::string& fileBytes);
  const std::vector<std::u16string>& List(int list) const { return lists_[list == 0 ? 0 : 1]; }

 private:
  std::vector<std::u16string> lists_[2];
  WordMatcher matchers_[2];
  // Per list: the words that contain '*', the one unit that masking inserts; such a word can
  // appear only after an earlier word was masked, so masking always tries it.
  std::vector<int32_t> starred_[2];
};
