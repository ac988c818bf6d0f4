// Backends of the platform layer and the one registry that chooses among them.
//
// A backend is what a process shows and hears through: it presents the frames drawn for
// the windows of the window model, turns message boxes into dialogs and makes the audio
// devices. The headless backend (platform/headless) does all of it without a display and
// is what tests run on; real backends register themselves beside it with a higher
// priority. Each registers once, by name, from its own source file.
//
// At start-up a program calls startBackend(): the configuration's choice (CVN_PLATFORM)
// when it names one, otherwise the registered backends from the highest priority down
// until one starts. A name that is not registered, or a named backend that cannot start
// (no display), is an error with a text that says so; nothing falls back silently then.
// Until a program starts one, backend() is the headless backend.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/WindowSystem.h"

namespace plat {

struct MessageBoxRecord;
namespace audio {
class AudioDevice;
}
namespace gfx {
struct Image;
struct CursorState;
}  // namespace gfx

class Backend {
 public:
  virtual ~Backend() = default;
  // Takes over the process's windows (opens the display, hooks into the window model).
  // False, with the reason in `error`, when it cannot run here.
  virtual bool start(std::string& error) = 0;
  // Gives the windows back; called once before the backend is destroyed.
  virtual void stop() {}
  // A new audio device (a null device where there is no sound output).
  virtual std::unique_ptr<audio::AudioDevice> makeAudio() = 0;
  // Shows a message box as a dialog of its own and returns the answer; nothing when the
  // backend has no dialogs. Called on any thread.
  virtual std::optional<int> showMessageBox(const MessageBoxRecord& box) = 0;
  // Shows a frame drawn for a window (the graphics device calls this after each present).
  virtual void presentFrame(WinId window, const gfx::Image& frame) = 0;
  // The graphics device's cursor (image, hot spot, shown or not) changed; a backend with a
  // display makes it the window's pointer.
  virtual void setDeviceCursor(WinId window, const gfx::CursorState& cursor) = 0;
};

using BackendFactory = std::function<std::unique_ptr<Backend>()>;

// Adds a backend under a unique name; a higher priority is tried first when the
// configuration names none. False when the name is taken.
bool registerBackend(std::string name, int priority, BackendFactory make);

// Registers a backend at load time: one static object in the backend's source file.
struct BackendRegistration {
  BackendRegistration(const char* name, int priority, BackendFactory make);
};

// Registered names, highest priority first.
std::vector<std::string> backendNames();

// Starts the backend `name` names, or when it is empty the registered ones in priority
// order until one starts; a running backend is stopped first. False with a message in
// `error` when the named backend is not registered or cannot start, or none can.
bool startBackend(std::string_view name, std::string& error);
// startBackend with the configured name (CVN_PLATFORM; empty: choose by priority).
bool startConfiguredBackend(std::string& error);
// Stops the running backend; backend() is the headless one again afterwards.
void stopBackend();
// The name of the running backend.
std::string runningBackendName();

// The running backend: the one started last, else the headless backend.
Backend& backend();

}  // namespace plat
