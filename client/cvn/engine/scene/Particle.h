// Particle systems: a ".par" file is a Lua script whose "OnInit" adds emitters and
// affectors, each described by a script of its own that only sets configuration
// globals. An emitter owns a fixed pool of particle sprites, spawns them in an area at a
// rate, moves them along a random direction at a random speed and retires them after a
// random lifetime. An affector changes every live particle's motion, colour,
// transparency, rotation and size, following a cycle of sleep, fade-in, activity and
// fade-out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/cvn/engine/scene/Sprite.h"

namespace Vorn {

class Lua;
class Particle;

// Data decides these counts, so they are bounded: particles of one system in all, and
// emitters and affectors of one system.
constexpr size_t kMaxParticlesPerSystem = 65536;
constexpr size_t kMaxEmittersPerSystem = 64;
constexpr size_t kMaxAffectorsPerSystem = 64;

struct ParticleRecord {
  std::unique_ptr<Sprite> sprite;  // shown: the record is live
  float x = 0, y = 0;              // relative to the particle system
  int32_t red = 0, green = 0, blue = 0, transparency = 0;
  float rotation = 0;
  float zoom = 0;  // percent
  float direction = 0;
  float speed = 0;
  float age = 0, life = 0;
  // Rates per second set by affectors.
  float rateX = 0, rateY = 0, rateRed = 0, rateGreen = 0, rateBlue = 0, rateTransparency = 0,
        rateRotation = 0, rateZoom = 0;

  // Every field but the sprite back to zero.
  void Clear();
};

class Emitter {
 public:
  explicit Emitter(Particle* owner);
  virtual ~Emitter();
  Emitter(const Emitter&) = delete;
  Emitter& operator=(const Emitter&) = delete;

  virtual bool Configure(const std::u16string& file);
  virtual void MoveParticles(float x, float y);
  virtual void Update(float seconds);

  const std::vector<ParticleRecord>& Particles() const { return particles_; }
  size_t LiveCount() const;
  int32_t Quota() const { return quota_; }
  int32_t AreaWidth() const { return areaWidth_; }
  int32_t AreaHeight() const { return areaHeight_; }

 private:
  void Spawn(ParticleRecord& p);

  Particle* owner_;
  std::unique_ptr<Lua> script_;
  std::vector<ParticleRecord> particles_;
  float emitTimer_ = 0;
  int32_t quota_ = 0;
  float interval_ = 0;
  int32_t rate_ = 0;
  int32_t areaWidth_ = 0, areaHeight_ = 0;
  float direction_ = 0, spread_ = 0;
  float minLife_ = 0, maxLife_ = 0;
  int32_t minSpeed_ = 0, maxSpeed_ = 0;
  int32_t minRed_ = 0, minGreen_ = 0, minBlue_ = 0, minAlpha_ = 0;
  int32_t maxRed_ = 0, maxGreen_ = 0, maxBlue_ = 0, maxAlpha_ = 0;
  int32_t minZoom_ = 0, maxZoom_ = 0;
};

class Affector {
 public:
  enum Phase : int32_t { kSleep = 0, kFadeIn = 1, kActive = 2, kFadeOut = 3 };
  enum Mode : int32_t { kNormal = 0, kAdd = 1 };

  explicit Affector(Particle* owner);
  virtual ~Affector();
  Affector(const Affector&) = delete;
  Affector& operator=(const Affector&) = delete;

  virtual bool Configure(const std::u16string& file);
  virtual void UpdatePhase(float seconds);
  virtual void Apply(ParticleRecord& p, float seconds);

  int32_t GetPhase() const { return phase_; }
  int32_t GetMode() const { return mode_; }
  bool AlwaysActive() const { return alwaysActive_; }

 private:
  void StartActivity();
  void StartSleep();

  Particle* owner_;
  std::unique_ptr<Lua> script_;
  bool alwaysActive_ = false;
  float minActive_ = 0, maxActive_ = 0;
  float minSleep_ = 0, maxSleep_ = 0;
  int32_t mode_ = kNormal;
  int32_t changeX_ = 0, changeY_ = 0, changeRed_ = 0, changeGreen_ = 0, changeBlue_ = 0, changeAlpha_ = 0;
  float changeRotation_ = 0, changeZoom_ = 0;
  int32_t phase_ = kSleep;
  float fadeInLength_ = 0, fadeInElapsed_ = 0;
  float activeLength_ = 0, activeElapsed_ = 0;
  float sleepLength_ = 0, sleepElapsed_ = 0;
  float fadeOutLength_ = 0, fadeOutElapsed_ = 0;
};

class Particle : public Sprite {
 public:
  Particle();
  ~Particle() override;

  void Unload() override;
  bool LoadGrid(const std::u16string& file, uint32_t columns, uint32_t rows, bool colourKey) override;
  void SetPosition(float x, float y) override;
  void PlayFrames(float seconds, uint32_t first, uint32_t last, int32_t loops, float pause) override;
  void Draw() override;

  virtual bool LoadFile(const std::u16string& file, int32_t left, int32_t right, int32_t top, int32_t bottom,
                        bool colourKey);
  virtual void ApplyAffectors(ParticleRecord& p, float seconds);

  // The script functions "AddEmitter" and "AddAffector": 1 when added, else 0.
  int32_t AddEmitter(const std::u16string& file);
  int32_t AddAffector(const std::u16string& file);

  // The size the emitters' "SHOW_WIDTH" and "SHOW_HEIGHT" give the system.
  void SetShowSize(int32_t width, int32_t height);
  // Particles the next emitter may still have.
  size_t ParticleRoom() const;

  const std::vector<std::unique_ptr<Emitter>>& Emitters() const { return emitters_; }
  const std::vector<std::unique_ptr<Affector>>& Affectors() const { return affectors_; }

 private:
  // A configuration file relative to the ".par" file's folder unless it begins with a
  // backslash.
  std::u16string ConfigPath(const std::u16string& file) const;

  std::unique_ptr<Lua> script_;
  std::vector<std::unique_ptr<Emitter>> emitters_;
  std::vector<std::unique_ptr<Affector>> affectors_;
};

}  // namespace Vorn
