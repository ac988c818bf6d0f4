// The headless backend and its registration as "headless", the backend of lowest priority.
#include "platform/headless/HeadlessBackend.h"

#include "platform/audio/Audio.h"

namespace plat {

bool HeadlessBackend::start(std::string&) {
  // Without a display nothing else holds keys: hot keys can always be registered.
  windows().setHotKeysAvailable(true);
  return true;
}

std::unique_ptr<audio::AudioDevice> HeadlessBackend::makeAudio() {
  return audio::makeNull();
}

std::optional<int> HeadlessBackend::showMessageBox(const MessageBoxRecord&) {
  return std::nullopt;
}

// Without a display the frame and the cursor stay in the device, where tests read them.
void HeadlessBackend::presentFrame(WinId, const gfx::Image&) {}

void HeadlessBackend::setDeviceCursor(WinId, const gfx::CursorState&) {}

namespace {
const BackendRegistration kHeadless("headless", 0, [] { return std::make_unique<HeadlessBackend>(); });
}  // namespace

}  // namespace plat
