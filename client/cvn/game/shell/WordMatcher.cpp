// The multi-word matcher: a trie of the words with failure links (the Aho-Corasick
// automaton). Nodes are laid out breadth-first so that a node's children sit side by side.
#include "client/cvn/game/shell/WordMatcher.h"

#include <algorithm>
#include <deque>
#include <numeric>

void WordMatcher::Build(const std::vector<std::u16string>& words) {
  label_.assign(1, 0);
  firstChild_.assign(1, 0);
  childCount_.assign(1, 0);
  firstWord_.assign(1, -1);
  nextWord_.assign(words.size(), -1);
  rootChild_.clear();
  std::vector<int32_t> parent(1, 0);

  // The non-empty words sorted by their text: the words under one trie node form one range,
  // and a node's children come out in the order of their units.
  std::vector<int32_t> order;
  for (size_t i = 0; i < words.size(); ++i)
    if (!words[i].empty()) order.push_back(int32_t(i));
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return words[a] < words[b]; });

  struct Range {
    int32_t node;
    size_t lo, hi, depth;
  };
  std::deque<Range> queue;
  if (!order.empty()) queue.push_back({0, 0, order.size(), 0});
  while (!queue.empty()) {
    const Range r = queue.front();
    queue.pop_front();
    size_t i = r.lo;
    // Words that end at this node sort first; chain them in list order.
    int32_t* link = &firstWord_[r.node];
    for (; i < r.hi && words[order[i]].size() == r.depth; ++i) {
      *link = order[i];
      link = &nextWord_[order[i]];
    }
    firstChild_[r.node] = int32_t(label_.size());
    while (i < r.hi) {
      const char16_t unit = words[order[i]][r.depth];
      size_t j = i + 1;
      while (j < r.hi && words[order[j]][r.depth] == unit) ++j;
      const int32_t child = int32_t(label_.size());
      label_.push_back(unit);
      firstChild_.push_back(0);
      childCount_.push_back(0);
      firstWord_.push_back(-1);
      parent.push_back(r.node);
      ++childCount_[r.node];
      queue.push_back({child, i, j, r.depth + 1});
      i = j;
    }
  }

  // A root with many children gets a table by unit: most steps of a scan start there.
  if (childCount_[0] > kDenseRootChildren) {
    rootChild_.assign(0x10000, 0);
    for (int32_t c = firstChild_[0]; c < firstChild_[0] + childCount_[0]; ++c) rootChild_[label_[c]] = c;
  }

  // Failure and output links, in breadth-first order so every shorter suffix is done first.
  const size_t nodes = label_.size();
  fail_.assign(nodes, 0);
  outputLink_.assign(nodes, -1);
  for (size_t v = 1; v < nodes; ++v) {
    const int32_t p = parent[v];
    fail_[v] = p == 0 ? 0 : Step(fail_[p], label_[v]);
    const int32_t f = fail_[v];
    outputLink_[v] = firstWord_[f] >= 0 ? f : outputLink_[f];
  }
}

int32_t WordMatcher::Child(int32_t state, char16_t unit) const {
  if (state == 0 && !rootChild_.empty()) {
    const int32_t child = rootChild_[unit];
    return child == 0 ? -1 : child;
  }
  const auto begin = label_.begin() + firstChild_[state];
  const auto end = begin + childCount_[state];
  const auto it = std::lower_bound(begin, end, unit);
  return it != end && *it == unit ? int32_t(it - label_.begin()) : -1;
}

int32_t WordMatcher::Step(int32_t state, char16_t unit) const {
  for (;;) {
    const int32_t child = Child(state, unit);
    if (child >= 0) return child;
    if (state == 0) return 0;
    state = fail_[state];
  }
}

bool WordMatcher::ContainsAny(std::u16string_view text) const {
  if (Empty()) return false;
  int32_t state = 0;
  for (char16_t unit : text) {
    state = Step(state, unit);
    if (firstWord_[state] >= 0 || outputLink_[state] >= 0) return true;
  }
  return false;
}

void WordMatcher::FindAll(std::u16string_view text, std::vector<bool>& found,
                          std::vector<int32_t>& hits) const {
  if (Empty()) return;
  int32_t state = 0;
  for (char16_t unit : text) {
    state = Step(state, unit);
    // Walk the words ending here and on the output chain; a node whose words are already
    // marked had its whole chain marked then, so the walk stops there.
    for (int32_t t = firstWord_[state] >= 0 ? state : outputLink_[state]; t >= 0 && !found[firstWord_[t]];
         t = outputLink_[t])
      for (int32_t w = firstWord_[t]; w >= 0; w = nextWord_[w]) {
        found[w] = true;
        hits.push_back(w);
      }
  }
}
