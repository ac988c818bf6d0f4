// Particle systems, their emitters and affectors.
#include "client/cvn/engine/scene/Particle.h"

extern "C" {
#include <lua.h>
}

#include <algorithm>
#include <cmath>
#include <limits>

#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/script/Lua.h"
#include "client/cvn/engine/util/FileUtil.h"
#include "client/cvn/engine/util/StringUtil.h"

namespace Vorn {

namespace {

// A path relative to `folderOf`'s folder unless it begins with a backslash.
std::u16string RelativeTo(const std::u16string& folderOf, const std::u16string& file) {
  if (WildcardMatch(file, u"\\*")) return file;
  return GetFolder(folderOf) + file;
}

// A negative size stands for the scene root's.
int32_t OrRootWidth(int32_t v) {
  return v < 0 ? int32_t(GetSceneManager().GetRoot().GetWidth()) : v;
}
int32_t OrRootHeight(int32_t v) {
  return v < 0 ? int32_t(GetSceneManager().GetRoot().GetHeight()) : v;
}

// value + (increment truncated toward zero), kept within the 32-bit range.
int32_t AddTruncated(int32_t value, float increment) {
  // The sum is made in 64 bits so that it cannot overflow before it is clamped. An increment of
  // 0.9 or -0.9 adds nothing.
  const int64_t sum = int64_t(value) + int64_t(script::TruncateToInt(increment));
  return int32_t(
      std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int ScriptAddEmitter(lua_State* L) {
  script::CheckArgs(L, 1);
  // The cast relies on this function being published just to scripts created with a Particle as
  // their owner, as LoadGrid does.
  auto& self = *static_cast<Particle*>(Lua::OwnerOf(L));
  lua_pushnumber(L, self.AddEmitter(script::ArgString(L, 1)));
  return 1;
}

int ScriptAddAffector(lua_State* L) {
  script::CheckArgs(L, 1);
  auto& self = *static_cast<Particle*>(Lua::OwnerOf(L));
  lua_pushnumber(L, self.AddAffector(script::ArgString(L, 1)));
  return 1;
}

}  // namespace

void ParticleRecord::Clear() {
  // The sprite holds the loaded picture, so it is set aside while the other fields return to their
  // defaults; the assignment would otherwise destroy it.
  std::unique_ptr<Sprite> keep = std::move(sprite);
  *this = ParticleRecord{};
  sprite = std::move(keep);
}

// ---- Emitter ----

Emitter::Emitter(Particle* owner) : owner_(owner) {}

Emitter::~Emitter() {
  Lua::Dispose(script_);
}

// Runs the script once and then reads its globals as settings. The emitter is not yet in the
// owner's list, so ParticleRoom counts just the emitters added before it.
bool Emitter::Configure(const std::u16string& file) {
  script_ = std::make_unique<Lua>(this);
  script_->RunFile(file);
  Lua& s = *script_;
  const std::u16string picture = RelativeTo(file, s.GetString("EMIT_PIC"));
  const int32_t columns = s.GetInt("PIC_ANIME_HORIZ"), rows = s.GetInt("PIC_ANIME_VERT");
  minRed_ = s.GetInt("MIN_COLOR_R"), minGreen_ = s.GetInt("MIN_COLOR_G"), minBlue_ = s.GetInt("MIN_COLOR_B");
  minAlpha_ = s.GetInt("MIN_COLOR_A");
  maxRed_ = s.GetInt("MAX_COLOR_R"), maxGreen_ = s.GetInt("MAX_COLOR_G"), maxBlue_ = s.GetInt("MAX_COLOR_B");
  maxAlpha_ = s.GetInt("MAX_COLOR_A");
  minZoom_ = s.GetInt("MIN_ZOOM"), maxZoom_ = s.GetInt("MAX_ZOOM");
  // The quota is cut to what the system has left; a negative one becomes 0.
  quota_ = std::clamp<int32_t>(s.GetInt("EMIT_QUOTA"), 0, int32_t(owner_->ParticleRoom()));
  SeedRandom();
  particles_.resize(size_t(quota_));
  for (ParticleRecord& p : particles_) {
    p.sprite = std::make_unique<Sprite>();
    p.sprite->LoadGrid(picture, uint32_t(columns), uint32_t(rows), true);
    // A hidden sprite marks a free record. Spawn shows it and the end of its life hides it, so no
    // sprites are created while playing.
    p.sprite->Show(false);
  }
  rate_ = s.GetInt("EMIT_RATE");
  interval_ = float(s.GetNumber("EMIT_INTERVAL"));
  areaWidth_ = OrRootWidth(s.GetInt("EMIT_WIDTH"));
  areaHeight_ = OrRootHeight(s.GetInt("EMIT_HEIGHT"));
  // The show size belongs to the whole system, so the emitter configured last decides it.
  owner_->SetShowSize(OrRootWidth(s.GetInt("SHOW_WIDTH")), OrRootHeight(s.GetInt("SHOW_HEIGHT")));
  direction_ = float(s.GetNumber("EMIT_RADIAN"));
  spread_ = float(s.GetNumber("EMIT_OFFSET"));
  minLife_ = float(s.GetNumber("MIN_LIVE_TIME")), maxLife_ = float(s.GetNumber("MAX_LIVE_TIME"));
  minSpeed_ = s.GetInt("MIN_SPEED"), maxSpeed_ = s.GetInt("MAX_SPEED");
  return true;
}

size_t Emitter::LiveCount() const {
  return size_t(std::count_if(particles_.begin(), particles_.end(),
                              [](const ParticleRecord& p) { return p.sprite->IsShown(); }));
}

// Particle coordinates are offsets from the system's position, so live particles move along with
// the system.
void Emitter::MoveParticles(float x, float y) {
  for (ParticleRecord& p : particles_)
    if (p.sprite->IsShown()) p.sprite->SetPosition(x + p.x, y + p.y);
}

void Emitter::Spawn(ParticleRecord& p) {
  // Clears the rates that affectors built up during the record's previous life.
  p.Clear();
  p.red = RandomInt(minRed_, maxRed_);
  p.green = RandomInt(minGreen_, maxGreen_);
  p.blue = RandomInt(minBlue_, maxBlue_);
  // The alpha bounds are used directly as a transparency, not as an opacity.
  p.transparency = RandomInt(minAlpha_, maxAlpha_);
  p.zoom = float(RandomInt(minZoom_, maxZoom_));
  p.rotation = 0;
  Sprite& s = *p.sprite;
  s.SetColor(p.red, p.green, p.blue);
  s.SetTransparency(p.transparency);
  s.SetScale(p.zoom, p.zoom);
  s.SetRotation(0);
  p.x = float(RandomInt(0, areaWidth_));
  p.y = float(RandomInt(0, areaHeight_));
  s.SetPosition(owner_->GetX() + p.x, owner_->GetY() + p.y);
  // The angle is in radians and the spread goes to both sides: direction 1.0 with spread 0.2 gives
  // 0.8 to 1.2.
  p.direction = RandomFloat(direction_ - spread_, direction_ + spread_);
  p.speed = RandomFloat(float(minSpeed_), float(maxSpeed_));
  p.life = RandomFloat(minLife_, maxLife_);
  p.age = 0;
  s.Show(true);
}

// Ages, moves and draws the particles in one pass. At most one batch of rate_ particles starts per
// call, however long the step: with an interval of 0.1 s, a step of 0.35 s still gives one batch.
void Emitter::Update(float dt) {
  emitTimer_ += dt;
  int32_t spawned = 0;
  const bool emitting = emitTimer_ >= interval_;
  for (ParticleRecord& p : particles_) {
    Sprite& s = *p.sprite;
    if (emitting && spawned < rate_ && !s.IsShown()) {
      Spawn(p);
      ++spawned;
    }
    // A particle spawned just above also takes this whole step, so one whose life is no longer
    // than dt is hidden again at once.
    if (s.IsShown()) {
      p.age += dt;
      if (p.age < p.life) {
        p.x += std::cos(p.direction) * p.speed * dt;
        p.y += std::sin(p.direction) * p.speed * dt;
        s.SetPosition(owner_->GetX() + p.x, owner_->GetY() + p.y);
        // The affectors run after the sprite is placed, so their change to x and y shows at the
        // next placement.
        owner_->ApplyAffectors(p, dt);
      } else {
        s.Show(false);
      }
    }
    s.Draw();
  }
  // The timer restarts from zero; time beyond the interval is not carried over.
  if (emitting) emitTimer_ = 0;
}

// ---- Affector ----

Affector::Affector(Particle* owner) : owner_(owner) {}

Affector::~Affector() {
  Lua::Dispose(script_);
}

bool Affector::Configure(const std::u16string& file) {
  script_ = std::make_unique<Lua>(this);
  script_->RunFile(file);
  Lua& s = *script_;
  minActive_ = float(s.GetNumber("MIN_AFFECT_TIME")), maxActive_ = float(s.GetNumber("MAX_AFFECT_TIME"));
  minSleep_ = float(s.GetNumber("MIN_SLEEP_TIME")), maxSleep_ = float(s.GetNumber("MAX_SLEEP_TIME"));
  fadeInLength_ = float(s.GetNumber("BEG_AFFECT_TIME"));
  fadeOutLength_ = float(s.GetNumber("END_AFFECT_TIME"));
  const std::u16string mode = s.GetString("AFFECT_MODE");
  // Any other text leaves the mode as it was.
  if (mode == u"normal") mode_ = kNormal;
  if (mode == u"add") mode_ = kAdd;
  changeX_ = s.GetInt("AFFECT_X"), changeY_ = s.GetInt("AFFECT_Y");
  changeRed_ = s.GetInt("AFFECT_COLOR_R"), changeGreen_ = s.GetInt("AFFECT_COLOR_G");
  changeBlue_ = s.GetInt("AFFECT_COLOR_B"), changeAlpha_ = s.GetInt("AFFECT_COLOR_A");
  changeRotation_ = float(s.GetNumber("AFFECT_ROTA"));
  changeZoom_ = float(s.GetNumber("AFFECT_ZOOM"));
  // Without a positive upper or lower active time there is no cycle, and UpdatePhase keeps the
  // affector active.
  alwaysActive_ = minActive_ <= 0 && maxActive_ <= 0;
  return true;
}

void Affector::StartActivity() {
  phase_ = kActive;
  activeLength_ = RandomFloat(minActive_, maxActive_);
  activeElapsed_ = 0;
}

void Affector::StartSleep() {
  phase_ = kSleep;
  sleepLength_ = RandomFloat(minSleep_, maxSleep_);
  sleepElapsed_ = 0;
}

// Cycles through sleep, fade-in, activity and fade-out, skipping a fade whose length is not
// positive. A call makes at most one change of phase, and the new phase starts at zero, so time
// left over from a long step is dropped.
void Affector::UpdatePhase(float dt) {
  if (alwaysActive_) {
    phase_ = kActive;
    return;
  }
  switch (phase_) {
    case kSleep:
      sleepElapsed_ += dt;
      if (sleepElapsed_ < sleepLength_) break;
      if (fadeInLength_ > 0) {
        fadeInElapsed_ = 0;
        phase_ = kFadeIn;
      } else {
        StartActivity();
      }
      break;
    case kFadeIn:
      fadeInElapsed_ += dt;
      if (fadeInElapsed_ >= fadeInLength_) StartActivity();
      break;
    case kActive:
      activeElapsed_ += dt;
      if (activeElapsed_ < activeLength_) break;
      if (fadeOutLength_ > 0) {
        fadeOutElapsed_ = 0;
        phase_ = kFadeOut;
      } else {
        StartSleep();
      }
      break;
    case kFadeOut:
      fadeOutElapsed_ += dt;
      if (fadeOutElapsed_ >= fadeOutLength_) StartSleep();
      break;
  }
}

// Turns the phase into a weight f, updates the particle's rates with it, then moves the particle
// by rate * dt. With a change in x of 100 and dt 0.1, an active affector in normal mode holds the
// rate at 100 and moves x by 10 each step. In add mode the rate grows 10, 20, 30 and x moves by 1,
// 2, 3.
void Affector::Apply(ParticleRecord& p, float dt) {
  float f = 0;
  switch (phase_) {
    case kFadeIn:
      // In normal mode, 0.5 s into a fade-in of 2 s gives a quarter of the full change.
      f = fadeInLength_ > 0 ? fadeInElapsed_ / fadeInLength_ : 1;
      break;
    case kActive:
      f = mode_ == kAdd ? dt : 1;
      break;
    case kFadeOut:
      f = fadeOutLength_ > 0 ? (fadeOutLength_ - fadeOutElapsed_) / fadeOutLength_ : 0;
      break;
    default:
      // During sleep the particle's rates stay stored but this affector does not apply them.
      return;
  }
  // The two arrays are paired by index, so an entry added or moved in one needs the same change in
  // the other.
  float* rates[] = {&p.rateX,        &p.rateY,   &p.rateRed, &p.rateGreen, &p.rateBlue, &p.rateTransparency,
                    &p.rateRotation, &p.rateZoom};
  const float changes[] = {float(changeX_),    float(changeY_),     float(changeRed_), float(changeGreen_),
                           float(changeBlue_), float(changeAlpha_), changeRotation_,   changeZoom_};
  // The rates are stored in the particle and shared by the system's affectors: normal mode
  // overwrites what an earlier affector left, add mode builds on it.
  for (size_t i = 0; i < 8; ++i) *rates[i] = mode_ == kAdd ? *rates[i] + f * changes[i] : f * changes[i];
  p.x += dt * p.rateX;
  p.y += dt * p.rateY;
  Sprite& s = *p.sprite;
  // Sprite properties that this affector is not set to change are left alone.
  if (changeRed_ || changeGreen_ || changeBlue_) {
    p.red = AddTruncated(p.red, dt * p.rateRed);
    p.green = AddTruncated(p.green, dt * p.rateGreen);
    p.blue = AddTruncated(p.blue, dt * p.rateBlue);
    s.SetColor(p.red, p.green, p.blue);
  }
  if (changeAlpha_) {
    p.transparency = AddTruncated(p.transparency, dt * p.rateTransparency);
    s.SetTransparency(p.transparency);
  }
  if (std::fabs(changeRotation_) > 0.00001f) {
    p.rotation += dt * p.rateRotation;
    s.SetRotation(p.rotation);
  }
  if (std::fabs(changeZoom_) > 0.00001f) {
    // Shrinking stops at zero, since a negative scale would no longer mean a smaller particle.
    p.zoom = std::max(0.f, p.zoom + dt * p.rateZoom);
    s.SetScale(p.zoom, p.zoom);
  }
}

// ---- Particle system ----

Particle::Particle() = default;

Particle::~Particle() {
  // The qualified name states that this class's own Unload runs, as virtual calls in a destructor
  // do not reach derived classes.
  Particle::Unload();
}

void Particle::Unload() {
  emitters_.clear();
  affectors_.clear();
  file_.clear();
  Lua::Dispose(script_);
  Sprite::Unload();
}

std::u16string Particle::ConfigPath(const std::u16string& file) const {
  return RelativeTo(file_, file);
}

// Builds the system by running its script, which adds emitters and affectors through the two
// published functions. The grid arguments are ignored.
bool Particle::LoadGrid(const std::u16string& file, uint32_t, uint32_t, bool colourKey) {
  Unload();
  colourKey_ = colourKey ? 1 : 0;
  script_ = std::make_unique<Lua>(this);
  script_->Publish("AddEmitter", ScriptAddEmitter);
  script_->Publish("AddAffector", ScriptAddAffector);
  // Must be set before the script runs, because AddEmitter and AddAffector resolve their paths
  // against it.
  file_ = file;
  script_->RunFile(file);
  script_->CallOnInit();
  // Taken after the script and its init call, since emitters added there set the width and height.
  frameWidth_ = width_;
  frameHeight_ = height_;
  columns_ = rows_ = frameCount_ = firstFrame_ = lastFrame_ = 1;
  loaded_ = shown_ = true;
  // The first frame's step counts from the load.
  frameTimer_.Command(kTimerStart);
  frameTimer_.Command(kTimerReset);
  return true;
}

bool Particle::LoadFile(const std::u16string& file, int32_t, int32_t, int32_t, int32_t, bool) {
  return LoadGrid(file, 1, 1, false);
}

void Particle::SetShowSize(int32_t width, int32_t height) {
  // A negative size becomes 0 before the conversion; -1 would otherwise turn into 4294967295.
  width_ = uint32_t(std::max(width, 0));
  height_ = uint32_t(std::max(height, 0));
}

size_t Particle::ParticleRoom() const {
  size_t used = 0;
  for (const auto& e : emitters_) used += e->Particles().size();
  // Comparing first keeps the unsigned subtraction from wrapping.
  return used >= kMaxParticlesPerSystem ? 0 : kMaxParticlesPerSystem - used;
}

int32_t Particle::AddEmitter(const std::u16string& file) {
  if (emitters_.size() >= kMaxEmittersPerSystem) return 0;
  auto emitter = std::make_unique<Emitter>(this);
  // The path is relative to the system's own file. The script receives 1 when the emitter was
  // added and 0 when it was not.
  if (!emitter->Configure(ConfigPath(file))) return 0;
  emitters_.push_back(std::move(emitter));
  return 1;
}

int32_t Particle::AddAffector(const std::u16string& file) {
  if (affectors_.size() >= kMaxAffectorsPerSystem) return 0;
  auto affector = std::make_unique<Affector>(this);
  if (!affector->Configure(ConfigPath(file))) return 0;
  affectors_.push_back(std::move(affector));
  return 1;
}

void Particle::SetPosition(float x, float y) {
  Sprite::SetPosition(x, y);
  for (auto& e : emitters_) e->MoveParticles(x, y);
}

// There are no frames to step through, so playing restarts the timer and the next step counts from
// here.
void Particle::PlayFrames(float seconds, uint32_t, uint32_t, int32_t, float) {
  secondsPerFrame_ = seconds;
  frameTimer_.Command(kTimerStart);
  frameTimer_.Command(kTimerReset);
}

void Particle::ApplyAffectors(ParticleRecord& p, float seconds) {
  for (auto& a : affectors_) a->Apply(p, seconds);
}

void Particle::Draw() {
  // Reading and then resetting the timer gives the time since the previous draw, so drawing also
  // advances the simulation.
  const float dt = frameTimer_.Command(kTimerGetAppTime);
  frameTimer_.Command(kTimerReset);
  for (auto& e : emitters_) e->Update(dt);
  // Phases advance after the emitters, so all particles in this draw see the same phase and a
  // change takes effect in the next one.
  for (auto& a : affectors_) a->UpdatePhase(dt);
}

}  // namespace Vorn
