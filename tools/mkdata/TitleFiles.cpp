// The title screen's animations.
#include "tools/mkdata/TitleFiles.h"

#include <algorithm>
#include <string>

#include "tools/mkdata/AnimationFiles.h"

namespace mkdata {
namespace {

// One frame that tints and draws the layers: the backdrop as it is, the second layer (if
// any) at the given transparency and green.
std::vector<XacOp> Frame(int transparency, int green, bool emblem) {
  std::vector<XacOp> ops;
  ops.push_back({'S', 0, {}});
  if (emblem) {
    ops.push_back({'M', 1, {{"x", "64"}, {"y", "104"}}});
    ops.push_back(
        {'C',
         1,
         {{"a", std::to_string(transparency)}, {"r", "255"}, {"g", std::to_string(green)}, {"b", "255"}}});
    ops.push_back({'S', 1, {}});
  } else {
    ops.insert(ops.begin(),
               {'C', 0, {{"a", std::to_string(transparency)}, {"r", "255"}, {"g", "255"}, {"b", "255"}}});
  }
  return ops;
}

ByteBuffer Bytes(const std::string& text) {
  return ByteBuffer(text.begin(), text.end());
}

}  // namespace

std::vector<PackageFile> TitleAnimations() {
  // The title screen waits for frame 72 or later of "Logo" before it lets the emblem glow;
  // it looks between frames, so the emblem holds for a dozen frames after its fade (the
  // animation loops until then).
  XacAnime logo{"Logo", 0.03, {}};
  for (int i = 1; i <= 84; ++i) logo.frames.push_back(Frame(100 - std::min(i, 72) * 100 / 72, 255, true));
  XacAnime flash{"Flash", 0.08, {}};
  for (int i = 0; i < 10; ++i) flash.frames.push_back(Frame(0, 200 + (i < 5 ? i : 9 - i) * 11, true));
  const std::string title =
      MakeXac(256, 256, {{"\\Pic\\title\\title.stx"}, {"\\Pic\\title\\emblem.stx"}}, {logo, flash});

  XacAnime show{"show", 0.05, {}}, hide{"hide", 0.05, {}};
  for (int i = 0; i <= 10; ++i) {
    show.frames.push_back(Frame(100 - i * 10, 255, false));
    hide.frames.push_back(Frame(i * 10, 255, false));
  }
  const std::string creator = MakeXac(256, 256, {{"\\Pic\\title\\creator_back.stx"}}, {show, hide});
  return {{"\\Pic\\title\\title.xac", Bytes(title)}, {"\\Pic\\title\\creator.xac", Bytes(creator)}};
}

}  // namespace mkdata
