// The headless backend: windows without a display. Frames stay in the graphics device
// (read through its presented image), message boxes are answered by their default button
// (or a test's answers), sound goes to a null device that plays nothing. Input comes from
// an InputInjector (tests, the script runner). It is the backend until another starts.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/backend/Backend.h"

namespace plat {

class HeadlessBackend : public Backend {
 public:
  bool start(std::string& error) override;
  std::unique_ptr<audio::AudioDevice> makeAudio() override;
  std::optional<int> showMessageBox(const MessageBoxRecord& box) override;
  void presentFrame(WinId window, const gfx::Image& frame) override;
  void setDeviceCursor(WinId window, const gfx::CursorState& cursor) override;
};

}  // namespace plat
