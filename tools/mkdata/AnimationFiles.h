// Writers of the engine's animation files: ".xac" animations (XML: layers and named
// animations whose frames are lists of layer operations), ".scp" scripted sprites (a Lua
// script adding layers and playing fades, blinks and timed events) and ".par" particle
// systems (a Lua script adding emitters and affectors, each configured by a script of
// its own).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/mkdata/MkData.h"

namespace mkdata {

// ---- ".xac" ----

struct XacLayer {
  std::string file;          // picture, package path
  std::string across = "1";  // "Ahoriz": grid columns, or "a<width>" for a rectangle
  std::string down = "1";    // "Avert": grid rows, or "a<height>"
};

// One operation of a frame: its letter picks the element ("B" Blend, "C" Color, "G" Grid,
// "M" Move, "O" Order, "R" Rotate, "S" Show, "T" Texture, "Z" Zoom), `layer` its "i"
// (none: the layer of the operation before), `attributes` its numbers by name.
struct XacOp {
  char kind = 'S';
  std::optional<int> layer;
  std::vector<std::pair<std::string, std::string>> attributes;
};

struct XacAnime {
  std::string name;
  double secondsPerFrame = 0.1;
  std::vector<std::vector<XacOp>> frames;
};

std::string MakeXac(int width, int height, const std::vector<XacLayer>& layers,
                    const std::vector<XacAnime>& animations);

// ---- ".scp" ----

struct ScpLayer {
  std::string file;  // relative to the script's folder unless it begins with a backslash
  int columns = 1, rows = 1;
  bool colourKey = true;
  int x = 0, y = 0;
};

// An action (script function) that shows every layer: it fades in over `fadeIn` seconds,
// stays for `hold`, fades out over `fadeOut`; with `blink` > 0 the layers are shown and
// hidden in turn every `blink` seconds instead. When the three times have run out it
// posts `endEvent` (queued, once) and stops drawing; without an end event it starts over.
struct ScpAction {
  std::string name = "Render";
  double fadeIn = 0, hold = 1, fadeOut = 0;
  double blink = 0;
  std::string endEvent;
};

std::string MakeScp(const std::vector<ScpLayer>& layers, const std::vector<ScpAction>& actions);

// ---- ".par" ----

struct EmitterConfig {
  std::string picture;  // relative to the configuration file's folder unless it begins with a backslash
  int across = 1, down = 1;
  int minRed = 255, minGreen = 255, minBlue = 255, minAlpha = 0;
  int maxRed = 255, maxGreen = 255, maxBlue = 255, maxAlpha = 0;
  int minZoom = 100, maxZoom = 100;
  int quota = 10, rate = 1;
  double interval = 0.1;
  int width = 0, height = 0;          // spawn area; negative: the screen's
  int showWidth = 0, showHeight = 0;  // the system's size; negative: the screen's
  double radian = 0, offset = 0;
  double minLife = 1, maxLife = 1;
  int minSpeed = 0, maxSpeed = 0;
};

struct AffectorConfig {
  double minAffect = 0, maxAffect = 0, minSleep = 0, maxSleep = 0;
  double fadeIn = 0, fadeOut = 0;
  std::string mode = "normal";  // "normal" or "add"
  int x = 0, y = 0, red = 0, green = 0, blue = 0, alpha = 0;
  double rotation = 0, zoom = 0;
};

std::string MakeEmitterScript(const EmitterConfig& config);
std::string MakeAffectorScript(const AffectorConfig& config);
// The system's script: "OnInit" adds the emitters and affectors from these files.
std::string MakePar(const std::vector<std::string>& emitterFiles,
                    const std::vector<std::string>& affectorFiles);

// ---- Samples ----

// A small set of animation files for tests and the installation, by package name: the
// start-up logo "\Pic\splash\logo.scp" (fades in for 0.1 s, stays 0.1 s, fades out for 0.1 s,
// then posts "Logo OK"), the quest icon "\UI\Default\Img\quest.scp" (blinks while
// "Render" plays), the mail icon "\UI\Default\Img\mail.scp" (the same), the target mark
// "\Pic\effect\target.xac" (animations "Render" and "Lock") and the particle effect "\Pic\effect\sparks.par",
// each with its pictures.
std::vector<PackageFile> AnimationSamples();

// Writes AnimationSamples under a host folder (package names become relative paths).
bool WriteAnimationSamples(const std::string& hostFolder);

}  // namespace mkdata
