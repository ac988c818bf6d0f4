// The launcher's status line: white text on whatever lies beneath it. Only SetText
// changes its text (the text message is ignored), and setting the same text again does
// not repaint.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/Controls.h"

class CTStatic : public plat::ui::Static {
 public:
  void SetText(std::u16string_view text);
  const std::u16string& GetText() const { return text_; }

 protected:
  intptr_t windowProc(uint32_t code, uintptr_t wParam, intptr_t lParam) override;

 private:
  std::u16string text_;
};
