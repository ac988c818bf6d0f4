// Effect sounds from the package through the platform's audio device.
#include "client/cvn/engine/sound/Sound.h"

#include <algorithm>

#include "client/cvn/engine/package/zPak.h"
#include "client/cvn/engine/render/DisplayState.h"
#include "client/cvn/engine/render/TidewellD3D.h"
#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/engine/util/Settings.h"

namespace Vorn {
namespace {

// Plays effects from package files one at a time and holds the process-wide sound object. The
// CDSound constructor opens the device and sets its format only if that worked; PlaySound relies
// on the resulting opened_ flag before it touches the device. The current voice belongs to CDSound
// and is released before the device.
std::unique_ptr<AudioBase>& stored() {
  static std::unique_ptr<AudioBase> s;
  return s;
}

}  // namespace

AudioBase::AudioBase()
    : enabled_(ReadSettingInt(Setting::kSoundEnable) > 0),
      musicVolume_(std::clamp(ReadSettingInt(Setting::kMusicVol), 0, 100)),
      soundVolume_(std::clamp(ReadSettingInt(Setting::kSoundVol), 0, 100)) {}

CDSound::CDSound() : device_(plat::audio::makeDevice()) {
  int32_t r =
      device_ ? device_->open(GetDisplayState().window, plat::audio::kPriority) : plat::audio::kNoDriver;
  if (CheckD3DResult(r, u"SndCreDev")) {
    GetHtmlLog().ErrorText(u"<li>Unable to create DirectSound device.");
    return;
  }
  opened_ = true;
  CheckD3DResult(device_->setPrimaryFormat(2, 22050, 16), u"SndCreSbf");
}

CDSound::~CDSound() {
  current_.reset();  // stops it
  device_.reset();
}

void CDSound::PlaySound(const std::string& file, bool loop, const SoundPosition&) {
  if (!enabled_ || soundVolume_ <= 2) return;
  // From here on the old effect is gone, even if the new file is missing or no wave. The check
  // above returns earlier and leaves it playing: volume 2 is ignored, 3 plays.
  current_.reset();
  ByteBuffer bytes;
  if (!GetzPak().GetFileAsStream(file, bytes)) return;
  if (!opened_) return;
  std::unique_ptr<plat::audio::Voice> voice;
  if (device_->createFromWav(bytes, voice) != plat::audio::kOk || !voice) return;
  current_ = std::move(voice);
  current_->play(loop);
}

AudioBase* GetSound(AudioBase* sound) {
  if (sound) stored().reset(sound);
  return stored().get();
}

void DeleteSound() {
  stored().reset();
}

}  // namespace Vorn
