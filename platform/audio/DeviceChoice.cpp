// Which audio device a process gets: the null device in headless runs, SDL2 output
// otherwise, or what a test's factory makes.
#include <functional>
#include <memory>

#include "platform/audio/Audio.h"
#include "platform/core/Config.h"

namespace plat::audio {
namespace {

std::function<std::unique_ptr<AudioDevice>()>& factory() {
  static std::function<std::unique_ptr<AudioDevice>()> f;
  return f;
}

}  // namespace

std::unique_ptr<AudioDevice> makeDevice() {
  if (factory()) return factory()();
  if (config().backend == Config::Backend::Headless) return makeNull();
  auto sdl = makeSdl();
  return sdl ? std::move(sdl) : makeNull();
}

void setDeviceFactory(std::function<std::unique_ptr<AudioDevice>()> f) {
  factory() = std::move(f);
}

}  // namespace plat::audio
