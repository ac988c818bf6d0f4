// The news ticker's texts: a rotating collection of short texts, each with an optional
// link and a colour, keyed and ordered by text. The game session adds and removes texts as
// the server announces them and takes the next one each time the line has scrolled past.
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct GameAdItem {
  std::u16string text;
  std::u16string link;
  uint32_t color = 0;  // 0x00RRGGBB
};

class GameAd {
 public:
  virtual ~GameAd() = default;
  virtual bool IsEmpty() const { return items_.empty(); }
  // Inserts the item, or replaces link and colour of the item with that text.
  virtual void Add(const std::u16string& text, const std::u16string& link, uint8_t red, uint8_t green,
                   uint8_t blue);
  virtual void Remove(const std::u16string& text) { items_.erase(text); }
  // The item after the current one in text order, the first one when the current text is
  // gone or was the last; an empty item when there is none. The result becomes current.
  virtual void Next(GameAdItem& item);

 private:
  std::map<std::u16string, GameAdItem> items_;
  std::u16string current_;
};
