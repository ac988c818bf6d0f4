// The news ticker's texts.
#include "client/cvn/game/shell/GameAd.h"

void GameAd::Add(const std::u16string& text, const std::u16string& link, uint8_t red, uint8_t green,
                 uint8_t blue) {
  items_[text] = GameAdItem{text, link, uint32_t(red) << 16 | uint32_t(green) << 8 | blue};
}

void GameAd::Next(GameAdItem& item) {
  if (items_.empty()) {
    item = GameAdItem{};
    return;
  }
  // Looking up the stored text keeps rotation valid after removals. With a, b, c and current b,
  // the next is c, then a; if b was removed, it restarts at a.
  auto it = items_.find(current_);
  it = it == items_.end() ? items_.begin() : std::next(it);
  if (it == items_.end()) it = items_.begin();
  current_ = it->first;
  item = it->second;
}
