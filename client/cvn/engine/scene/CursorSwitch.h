// What the scene manager asks of the sprite registered as "Mouse": to switch to a cursor
// by name. The cursor sprite kind (cursor/MSprite) answers it.
#pragma once

#include <string>

namespace Vorn {

class CursorSwitch {
 public:
  virtual ~CursorSwitch() = default;
  virtual void SelectCursor(const std::u16string& name) = 0;
};

}  // namespace Vorn
