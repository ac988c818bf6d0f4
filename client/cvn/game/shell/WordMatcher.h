// A multi-word matcher over UTF-16 code units: an automaton built once from a word list
// that finds, in one pass over a text, whether any word occurs and which words occur. The
// word filter checks every chat line and entered name with it instead of searching for each
// word in turn.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class WordMatcher {
 public:
  // Builds the automaton over the words; empty words are left out. Word indices in the
  // results are positions in this vector.
  void Build(const std::vector<std::u16string>& words);

  // Whether at least one word occurs in the text as a substring (exact, unit by unit).
  bool ContainsAny(std::u16string_view text) const;

  // Marks found[i] for every word i that occurs in the text and appends i to hits once;
  // found has one entry per word.
  void FindAll(std::u16string_view text, std::vector<bool>& found, std::vector<int32_t>& hits) const;

  bool Empty() const { return label_.size() <= 1; }

 private:
  int32_t Step(int32_t state, char16_t unit) const;
  int32_t Child(int32_t state, char16_t unit) const;

  // Nodes are numbered in breadth-first order from the root, 0; the children of a node are
  // consecutive and sorted by their unit, so a child is found by binary search.
  std::vector<char16_t> label_;      // unit on the edge into the node
  std::vector<int32_t> firstChild_;  // index of the first child
  std::vector<int32_t> childCount_;  // number of children
  std::vector<int32_t> fail_;        // longest proper suffix that is also a node
  std::vector<int32_t> outputLink_;  // nearest node on the fail chain where a word ends, or -1
  std::vector<int32_t> firstWord_;   // first word ending at the node, or -1
  std::vector<int32_t> nextWord_;    // per word: the next word equal to it, or -1
  // With many children, the root's children by unit (0 = none).
  static constexpr int32_t kDenseRootChildren = 64;
  std::vector<int32_t> rootChild_;
};
