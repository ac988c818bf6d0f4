// The news ticker's texts: a rotating collection of short texts, each with an optional link
// and a colour, kept in text order. The game session adds and removes them as the server's
// notices arrive and shows one after another.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class GameAd {
 public:
  struct Item {
    std::u16string text;
    std::u16string link;
    uint32_t colour = 0;  // 0x00RRGGBB
  };

  virtual ~GameAd() = default;
  virtual bool IsEmpty() const { return items_.empty(); }
  // Inserts the item, or replaces link and colour of the item with that text.
  virtual void Add(const std::u16string& text, const std::u16string& link, uint8_t red, uint8_t green,
                   uint8_t blue);
  virtual void Remove(const std::u16string& text) { items_.erase(text); }
  // The item after the current one in text order (the first when the current one is gone
  // or was the last); an empty item when there is none.
  virtual Item Next();

 private:
  std::map<std::u16string, Item> items_;
  std::u16string current_;
};

inline void GameAd::Add(const std::u16string& text, const std::u16string& link, uint8_t red, uint8_t green,
                        uint8_t blue) {
  items_[text] = Item{text, link, (uint32_t{red} << 16) | (uint32_t{green} << 8) | blue};
}

inline GameAd::Item GameAd::Next() {
  if (items_.empty()) return Item{};
  auto it = items_.find(current_);
  it = (it == items_.end() || std::next(it) == items_.end()) ? items_.begin() : std::next(it);
  current_ = it->first;
  return it->second;
}
