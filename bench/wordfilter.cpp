// Checking a 200-character chat line against a list of 5,000 banned words, beside the
// comparator: a plain std::string::find loop over the same words in UTF-8, as one would
// write it. The line mixes Chinese and Latin text and holds no banned word (the usual
// chat line, and the worst case of the loop); masking is measured on a line that holds
// one word near its end, against a find-and-replace loop.
// scripts/bench compares: BM_FilterContains against BM_FindLoopContains
// scripts/bench compares: BM_FilterMask against BM_FindLoopMask
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/shell/WordFilter.h"

namespace {

struct Fixture {
  std::vector<std::u16string> words;
  std::vector<std::string> utf8Words;
  std::u16string cleanLine, dirtyLine;
  std::string cleanUtf8, dirtyUtf8;
  WordFilter filter;

  Fixture() {
    std::mt19937 rng(2026);
    auto cjk = [&] { return char16_t(0x4E00 + rng() % 0x5000); };
    auto latin = [&] { return char16_t(u'a' + rng() % 26); };
    std::string file = "\xEF\xBB\xBF";
    for (int i = 0; i < 5000; ++i) {
      std::u16string w;
      if (i % 2 == 0)
        for (int n = 2 + int(rng() % 3); n > 0; --n) w += cjk();
      else
        for (int n = 4 + int(rng() % 5); n > 0; --n) w += latin();
      words.push_back(w);
      utf8Words.push_back(WideToUtf8(w));
      file += utf8Words.back() + (i % 7 == 0 ? "、" : "\r\n");
    }
    filter.SetList(0, file);
    filter.SetList(1, file);
    // Chinese runs and Latin words with blanks, 200 characters.
    while (cleanLine.size() < 200) {
      if (rng() % 2)
        for (int n = 1 + int(rng() % 6); n > 0; --n) cleanLine += cjk();
      else
        for (int n = 1 + int(rng() % 6); n > 0; --n) cleanLine += latin();
      cleanLine += u' ';
    }
    cleanLine.resize(200);
    dirtyLine = cleanLine.substr(0, 190) + words[1234];
    dirtyLine.resize(200, u'.');
    cleanUtf8 = WideToUtf8(cleanLine);
    dirtyUtf8 = WideToUtf8(dirtyLine);
  }
};
const Fixture& Get() {
  static Fixture f;
  return f;
}

bool FindLoopContains(const std::vector<std::string>& words, const std::string& line) {
  for (const auto& w : words)
    if (!w.empty() && line.find(w) != std::string::npos) return true;
  return false;
}

void BM_FilterContains(benchmark::State& state) {
  const Fixture& f = Get();
  if (f.filter.Contains(f.cleanLine, 0) || !f.filter.Contains(f.dirtyLine, 0))
    state.SkipWithError("bad fixture");
  for (auto _ : state) benchmark::DoNotOptimize(f.filter.Contains(f.cleanLine, 0));
}
BENCHMARK(BM_FilterContains)->MinWarmUpTime(0.2);

void BM_FindLoopContains(benchmark::State& state) {
  const Fixture& f = Get();
  if (FindLoopContains(f.utf8Words, f.cleanUtf8)) state.SkipWithError("bad fixture");
  for (auto _ : state) benchmark::DoNotOptimize(FindLoopContains(f.utf8Words, f.cleanUtf8));
}
BENCHMARK(BM_FindLoopContains)->MinWarmUpTime(0.2);

void BM_FilterMask(benchmark::State& state) {
  const Fixture& f = Get();
  for (auto _ : state) benchmark::DoNotOptimize(f.filter.Mask(f.dirtyLine, 1));
}
BENCHMARK(BM_FilterMask)->MinWarmUpTime(0.2);

void BM_FindLoopMask(benchmark::State& state) {
  const Fixture& f = Get();
  for (auto _ : state) {
    std::string line = f.dirtyUtf8;
    for (const auto& w : f.utf8Words)
      for (size_t pos = line.find(w); !w.empty() && pos != std::string::npos; pos = line.find(w, pos + 2))
        line.replace(pos, w.size(), "**");
    benchmark::DoNotOptimize(line);
  }
}
BENCHMARK(BM_FindLoopMask)->MinWarmUpTime(0.2);

}  // namespace

BENCHMARK_MAIN();
