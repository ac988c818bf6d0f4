// The plain sprite: loading, geometry, placement, animations and drawing.
#include "client/cvn/engine/scene/Sprite.h"

#include <algorithm>
#include <cmath>

#include "client/cvn/engine/render/DisplayState.h"
#include "client/cvn/engine/scene/ACSprite.h"
#include "client/cvn/engine/scene/Particle.h"
#include "client/cvn/engine/scene/SSprite.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/scene/ScpSprite.h"
#include "client/cvn/engine/scene/TextureManager.h"
#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "platform/gfx/GfxMath.h"

namespace Vorn {

using namespace plat::gfx;

namespace {
// Loading records the file, the kind of cut-out and its bounds, and UpdateGeometry turns them into
// frame sizes, a quad and switched-off animations. Scale, rotation and position are kept apart and
// combined into world_ whenever one changes, with the stored position measured from the screen's
// top-left corner. Draw first moves the frame, spin, zoom and texture-offset animations on by
// their timers, and then Submit writes the device state and draws the quad. Textures are requested
// and released by file name, so file_ must stay set for as long as texture_ is held.
constexpr float kTwoPi = 6.2831855f;

float BackWidth() {
  return float(GetDisplayState().width);
}
float BackHeight() {
  return float(GetDisplayState().height);
}

// Places a coordinate on a half pixel, so that texels land exactly on pixels.
float SnapHalf(float v) {
  // Whole numbers move back by half, 3 to 2.5, and halves stay. Other values go to the half within
  // their own pixel: 3.2 gives 3.5 and -3.2 gives -3.5.
  if (v == std::trunc(v)) return v - 0.5f;
  float frac = std::fabs(v - std::trunc(v));
  if (std::fabs(frac - 0.5f) <= 0.00001f) return v;
  return v > 0 ? std::trunc(v) + 0.5f : std::trunc(v) - 0.5f;
}
}  // namespace

uint32_t ScaledSize(float scale, uint32_t size) {
  const double pixels = std::fabs(double(scale)) * double(size);
  // Written as a negated comparison so that NaN lands here too. Values too large for 32 bits are
  // capped, since converting them would be undefined.
  if (!(pixels < 4294967295.0)) return pixels >= 4294967295.0 ? 0xFFFFFFFFu : 0;  // NaN: 0
  return uint32_t(pixels);
}

// Picks the class by file extension and loads nothing; the caller owns the new object.
Sprite* CreateSpriteForFile(const std::u16string& file) {
  if (WildcardMatch(file, u"*.spt")) return new SSprite();
  if (WildcardMatch(file, u"*.xac")) return new ACSprite();
  if (WildcardMatch(file, u"*.scp")) return new ScpSprite();
  if (WildcardMatch(file, u"*.par")) return new Particle();
  return new Sprite();
}

Sprite::Sprite() = default;

Sprite::~Sprite() {
  if (owner_) {
    SceneNode* owner = owner_;
    // Detaching comes before the unloading, so the node no longer lists a sprite whose resources
    // are going.
    owner->DetachSprite(name_);
    owner_ = nullptr;
  }
  // Virtual calls in a destructor do not reach derived classes, so a derived class must release
  // its own resources in its own destructor.
  Sprite::Unload();
}

void Sprite::Unload() {
  loaded_ = shown_ = false;
  width_ = height_ = 0;
  // Must precede file_.clear(), because the manager finds the texture by name. Position and scale
  // are left alone and serve the next load.
  if (!file_.empty() && texture_) GetTextureManager().Release(file_);
  quad_.Release();
  texture_ = nullptr;
  texWidth_ = texHeight_ = 0;
  texMatrix_ = Mat4{};
  file_.clear();
}

bool Sprite::LoadGrid(const std::u16string& file, uint32_t columns, uint32_t rows, bool colourKey) {
  Unload();
  file_ = file;
  mipMaps_ = 0;
  texture_ = GetTextureManager().RequestTexture(file, colourKey, false);
  if (!texture_) {
    // Without a texture the name must not stay, as it marks a sprite that has a picture.
    file_.clear();
    return false;
  }
  // Only the low 8 bits count, and zero becomes 1, so 256 columns mean 1. UpdateGeometry divides
  // by these values.
  columns_ = (columns & 0xFF) ? (columns & 0xFF) : 1;
  rows_ = (rows & 0xFF) ? (rows & 0xFF) : 1;
  kind_ = 1;
  colourKey_ = colourKey ? 1 : 0;
  // On failure UpdateGeometry has already released the texture and cleared file_.
  if (!UpdateGeometry()) return false;
  shown_ = loaded_ = true;
  return true;
}

bool Sprite::LoadRect(const std::u16string& file, int32_t left, int32_t right, int32_t top, int32_t bottom,
                      bool colourKey, bool mipMaps) {
  Unload();
  mipMaps_ = mipMaps ? 1 : 0;
  file_ = file;
  // An empty name is allowed and gives a quad without a texture.
  if (!file.empty()) {
    texture_ = GetTextureManager().RequestTexture(file, colourKey, mipMaps);
    if (!texture_) {
      file_.clear();
      return false;
    }
  }
  left_ = left, right_ = right, top_ = top, bottom_ = bottom;
  colourKey_ = colourKey ? 1 : 0;
  kind_ = 2;
  if (!UpdateGeometry()) return false;
  shown_ = loaded_ = true;
  return true;
}

bool Sprite::UpdateGeometry() {
  if (kind_ == 1 || (kind_ == 2 && !file_.empty())) {
    const ImageInfo* info = GetTextureManager().GetInfo(file_);
    texWidth_ = info ? info->width : 0;
    texHeight_ = info ? info->height : 0;
    // Counts as success although no quad is built yet; the zero size makes Draw try again once the
    // picture has its dimensions. It also keeps the divisions below from dividing by zero.
    if (texWidth_ == 0 || texHeight_ == 0) return true;  // a web picture still on its way
    if (texWidth_ > 256 || texHeight_ > 256)
      GetHtmlLog().Error(u"<li>贴图大小大于256。width: %d height: %d", int(texWidth_), int(texHeight_));
    if (texWidth_ != texHeight_) GetHtmlLog().ErrorText(u"<li>贴图不是正方形。");
  }
  float l, t, r, b;
  if (kind_ == 1) {
    // Integer division drops the remainder: 100 pixels in 3 columns give frames of 33.
    frameWidth_ = texWidth_ / columns_;
    frameHeight_ = texHeight_ / rows_;
    frameCount_ = lastFrame_ = columns_ * rows_;
    l = 0, t = 0, r = float(frameWidth_) / float(texWidth_), b = float(frameHeight_) / float(texHeight_);
  } else {
    // The right and bottom edges are exclusive: 0 to 8 is 8 pixels wide.
    frameWidth_ = uint32_t(right_ - left_);
    frameHeight_ = uint32_t(bottom_ - top_);
    columns_ = rows_ = frameCount_ = lastFrame_ = 1;
    if (!file_.empty()) {
      l = float(left_) / float(texWidth_), t = float(top_) / float(texHeight_);
      r = float(right_) / float(texWidth_), b = float(bottom_) / float(texHeight_);
    } else {
      l = float(left_), t = float(top_), r = 1, b = 1;
    }
  }
  width_ = frameWidth_, height_ = frameHeight_;
  // Frame numbers start at 1, so 0 matches none and the next SetFrame is sure to set the offset.
  firstFrame_ = 1, currentFrame_ = 0;
  secondsPerFrame_ = spinSpeed_ = zoomLow_ = secondsPerStep_ = 0;
  loops_ = loopsDone_ = 0;
  mirrored_ = false;
  // Loading resets the filters, so SetTextureFilter has to be called after it.
  minFilter_ = magFilter_ = 1;
  quad_.Release();
  if (!quad_.SetGeometry(float(frameWidth_), float(frameHeight_), l, t, r, b)) {
    // The texture is given back here and file_ cleared, so that a later Unload does not release it
    // a second time.
    if (!file_.empty()) GetTextureManager().Release(file_);
    texture_ = nullptr;
    file_.clear();
    return false;
  }
  for (int i = 0; i < 4; ++i) texMatrix_.m[i][i] = 1.f;
  texMatrix_.m[2][0] = texMatrix_.m[2][1] = 0.f;
  // Reapplies the scale kept from before the load, now to the new frame size; scale_ holds
  // fractions and SetScale takes percentages.
  SetScale(scale_.x * 100.f, scale_.y * 100.f);
  return true;
}

// The copy loads the file again with the same cut-out; position, scale and animations are not
// carried over. The caller owns it, and it is returned even if its load failed.
Sprite* Sprite::Clone() {
  Sprite* copy = CreateSpriteForFile(file_);
  if (kind_ == 1)
    copy->LoadGrid(file_, columns_, rows_, colourKey_ != 0);
  else if (kind_ == 2)
    copy->LoadRect(file_, left_, right_, top_, bottom_, colourKey_ != 0, false);
  return copy;
}

void Sprite::RebuildWorldMatrix() {
  world_ = transform2D(scale_, rotation_, translation_);
}

void Sprite::SetScale(float xPercent, float yPercent) {
  // Cleared before SetPosition runs below, which would otherwise call StretchToScreen and come
  // back here without end.
  stretch_ = false;
  float a = xPercent / 100.f, b = yPercent / 100.f;
  // One negative axis is drawn as a mirrored texture, so the two scale factors keep equal signs.
  // (-50, 100) becomes (0.5, 1) mirrored; (100, -100) becomes (-1, -1) mirrored, a half turn plus
  // a left-right flip, which together turn the picture upside down.
  if (a < 0 && b > 0) {
    mirrored_ = true, texMatrix_.m[0][0] = -1.f, a = std::fabs(a);
  } else if (a > 0 && b < 0) {
    mirrored_ = true, texMatrix_.m[0][0] = -1.f, a = -a;
  } else {
    mirrored_ = false, texMatrix_.m[0][0] = 1.f;
  }
  scale_ = {a, b};
  width_ = ScaledSize(a, frameWidth_);
  height_ = ScaledSize(b, frameHeight_);
  // Needs the new width_ and height_, since the translation is that of the sprite's centre.
  SetPosition(x_, y_);
  if (owner_) owner_->RecomputeBounds();
  RebuildWorldMatrix();
}

void Sprite::SetPosition(float x, float y) {
  x_ = x, y_ = y;
  // While a zoom pulse runs, moving the sprite moves the point it pulses around.
  if (zoomLow_ > 0.00001f) zoomAnchorX_ = x, zoomAnchorY_ = y;
  const float sx = SnapHalf(x), sy = SnapHalf(y);
  // Converts a top-left corner with y down into a centre with y up, measured from mid-screen. On a
  // 64 by 64 screen, a 16-pixel sprite at (10, 20) gets (9.5 - 32 + 8, 32 - 19.5 - 8) = (-14.5,
  // 4.5).
  translation_.x = sx - BackWidth() / 2 + float(width_) / 2;
  translation_.y = BackHeight() / 2 - sy - float(height_) / 2;
  RebuildWorldMatrix();
  if (stretch_) StretchToScreen(keepSquare_);
}

void Sprite::StretchToScreen(bool keepSquare) {
  const float w = BackWidth(), h = BackHeight();
  if (keepSquare) {
    // The second term works out as w + 218, so an 800 by 600 screen gives a side of 1018.
    const float s = std::max(h, ((w - 218.f) * 0.5f + 218.f) * 2.f);
    SetScale(s / float(frameWidth_ - 1) * 100.f, s / float(frameHeight_ - 1) * 100.f);
  } else {
    // Dividing by one pixel less than the frame makes the result slightly larger than the screen:
    // 16 pixels on 64 scale to 426.7 %, or 68 pixels.
    SetScale(w / float(frameWidth_ - 1) * 100.f, h / float(frameHeight_ - 1) * 100.f);
  }
  // Set after SetScale, which clears it; from now on each SetPosition fits the sprite to the
  // screen again.
  stretch_ = true;
  keepSquare_ = keepSquare;
}

void Sprite::SetRotation(float radians) {
  rotation_ = radians;
  RebuildWorldMatrix();
}

void Sprite::SetSkew(float d) {
  QuadVertex* v = quad_.Lock();
  if (!v) return;
  // Measured from the other two corners, so repeated calls do not add up and 0 restores the
  // straight shape.
  v[0].y = v[2].y + d;
  v[1].y = v[3].y - d;
  quad_.Unlock();
}

void Sprite::SetTextureFilter(uint32_t minFilter, uint32_t magFilter, uint32_t address) {
  minFilter_ = minFilter, magFilter_ = magFilter;
  // With both filters at 1 or below the address argument is ignored; otherwise 1 is replaced by 3.
  if (minFilter <= 1 && magFilter <= 1)
    address_ = 1;
  else
    address_ = address == 1 ? 3 : address;
}

void Sprite::SetUVOffset(int32_t u, int32_t v) {
  // A mirrored texture runs towards negative u, so one frame width brings it back onto the same
  // frame.
  if (mirrored_) u += int32_t(frameWidth_);
  texMatrix_.m[2][0] = texWidth_ ? float(u) / float(texWidth_) : 0.f;
  texMatrix_.m[2][1] = texHeight_ ? float(v) / float(texHeight_) : 0.f;
}

void Sprite::SetFrame(uint32_t n) {
  if (n == 0) n = 1;
  // The mirror state is compared too, because the same frame needs another offset once SetScale
  // has flipped it.
  if ((n == currentFrame_ && mirrored_ == mirrorAtFrame_) || n > frameCount_) return;
  currentFrame_ = n;
  mirrorAtFrame_ = mirrored_;
  // With 4 columns, frame 6 gives column 2 of row 2. Frame 8 has remainder 0, so it takes column 4
  // and keeps row 2.
  uint32_t c = n % columns_, r = n / columns_;
  if (c == 0)
    c = columns_;
  else
    r = r + 1;
  float u = float(c - 1) / float(columns_);
  const float v = float(r - 1) / float(rows_);
  if (mirrored_ && texWidth_) u += float(frameWidth_) / float(texWidth_);
  texMatrix_.m[2][0] = u;
  texMatrix_.m[2][1] = v;
}

void Sprite::PlayFrames(float seconds, uint32_t first, uint32_t last, int32_t loops, float pause) {
  secondsPerFrame_ = seconds;
  loops_ = loops;
  pause_ = pause;
  loopsDone_ = 0;
  firstFrame_ = (first >= 1 && first <= frameCount_) ? first : 1;
  lastFrame_ = (last >= 1 && last <= frameCount_) ? last : frameCount_;
  currentFrame_ = 0;
  frameTimer_.Command(kTimerStart);
  frameTimer_.Command(kTimerReset);
  pauseTimer_.Command(kTimerReset);
  // The pause timer stays stopped until Draw finishes a round.
  pauseTimer_.Command(kTimerStop);
}

void Sprite::StopFrames() {
  secondsPerFrame_ = 0;
  frameTimer_.Command(kTimerStop);
}

void Sprite::StartSpin(float speed) {
  spinSpeed_ = speed;
  spinTimer_.Command(kTimerStart);
  spinTimer_.Command(kTimerReset);
}

void Sprite::StopSpin() {
  spinSpeed_ = 0;
  spinTimer_.Command(kTimerStop);
}

void Sprite::StartZoomPulse(float low, float high, float speed) {
  zoomLow_ = low, zoomHigh_ = high, zoomSpeed_ = speed;
  zoomAnchorX_ = x_, zoomAnchorY_ = y_;
  zoomTimer_.Command(kTimerStart);
  zoomTimer_.Command(kTimerReset);
}

void Sprite::StopZoomPulse() {
  // Zeroed first, so that the SetPosition below does not treat the call as a move of the anchor.
  // The scale stays where the pulse left it.
  zoomLow_ = 0;
  zoomTimer_.Command(kTimerStop);
  SetPosition(zoomAnchorX_, zoomAnchorY_);
}

void Sprite::AddUVStep(float seconds, int32_t u, int32_t v) {
  secondsPerStep_ = seconds;
  uvSteps_.push_back({u, v});
  stepTimer_.Command(kTimerStart);
  // Each added step restarts the sequence, and its duration applies to all steps.
  stepTimer_.Command(kTimerReset);
}

void Sprite::ClearUVSteps() {
  uvSteps_.clear();
  secondsPerStep_ = 0;
  stepTimer_.Command(kTimerStop);
}

void Sprite::UpdateSpin() {
  if (spinSpeed_ <= 0.00001f) return;
  const float t = spinTimer_.Command(kTimerGetAppTime);
  // Reset after each reading, so t is the time since the last update and the angle grows evenly at
  // any frame rate.
  spinTimer_.Command(kTimerReset);
  float angle = t * spinSpeed_ + rotation_;
  while (angle > kTwoPi) angle -= kTwoPi;
  while (angle < -kTwoPi) angle += kTwoPi;
  SetRotation(angle);
}

void Sprite::Draw() {
  if (!loaded_ || !shown_) return;
  if (texWidth_ == 0 && !file_.empty()) {
    const ImageInfo* info = GetTextureManager().GetInfo(file_);
    if (info && info->width && info->height && !UpdateGeometry()) return;
    if (!loaded_) return;
  }
  const auto& m = world_.m;
  // The bounds test below takes an upright, unscaled box, so rotated or scaled sprites skip it.
  const bool plain = std::fabs(m[0][0] - 1) < 0.00001f && std::fabs(m[1][1] - 1) < 0.00001f &&
                     std::fabs(m[0][1]) < 0.00001f && std::fabs(m[1][0]) < 0.00001f;
  if (plain) {
    const float hw = BackWidth() / 2, hh = BackHeight() / 2, w2 = float(width_) / 2, h2 = float(height_) / 2;
    const float tx = m[3][0], ty = m[3][1];
    // Leaving here also skips the animations; their timers run on, so they catch up when the
    // sprite returns.
    if (tx - w2 > hw || ty + h2 < -hh || tx + w2 < -hw || ty - h2 > hh) return;
  }
  if (secondsPerFrame_ > 0.00001f) {
    bool hold = false;
    if (pause_ > 0) {
      if (pauseTimer_.Command(kTimerGetAppTime) > pause_) {
        pauseTimer_.Command(kTimerReset);
        pauseTimer_.Command(kTimerStop);
        // Restarted so that the pause is not counted as playing time.
        frameTimer_.Command(kTimerReset);
      } else if (!pauseTimer_.IsStopped()) {
        hold = true;
      }
    }
    if (!hold) {
      // At 0.1 s per frame starting from frame 1, 0.25 s gives frame 3.
      uint32_t n = firstFrame_ + uint32_t(frameTimer_.Command(kTimerGetAppTime) / secondsPerFrame_);
      if (n > lastFrame_) {
        frameTimer_.Command(kTimerReset);
        if (pause_ > 0) {
          pauseTimer_.Command(kTimerStart);
          pauseTimer_.Command(kTimerReset);
        }
        ++loopsDone_;
        // Zero loops means endless. After the last round the sprite rests on its first frame,
        // which is still set below.
        if (loops_ != 0 && loopsDone_ >= loops_) StopFrames();
        n = firstFrame_;
      }
      SetFrame(n);
    }
  }
  UpdateSpin();
  if (zoomLow_ > 0.00001f) {
    const float t = zoomTimer_.Command(kTimerGetAppTime);
    zoomTimer_.Command(kTimerReset);
    const float p = scale_.x * 100.f, step = t * zoomSpeed_;
    if (zoomGrowing_) {
      SetScale(p + step, p + step);
      // Overshoot is cut back to the limit before the direction turns, so a long frame cannot
      // carry the scale past it.
      if (scale_.x > zoomHigh_ / 100.f) SetScale(zoomHigh_, zoomHigh_), zoomGrowing_ = false;
    } else {
      SetScale(p - step, p - step);
      if (scale_.x < zoomLow_ / 100.f) SetScale(zoomLow_, zoomLow_), zoomGrowing_ = true;
    }
    // Replaces the translation set by SetScale, which grows the sprite from its top-left corner.
    // Shifting by half the growth keeps the centre still: a 16-pixel frame at 150 % is 24 wide and
    // starts 4 pixels further left.
    translation_.x = zoomAnchorX_ - (float(width_) - float(frameWidth_)) * 0.5f - BackWidth() * 0.5f +
                     float(width_) * 0.5f;
    translation_.y = BackHeight() * 0.5f - (zoomAnchorY_ - (float(height_) - float(frameHeight_)) * 0.5f) -
                     float(height_) * 0.5f;
    RebuildWorldMatrix();
  }
  if (secondsPerStep_ > 0.00001f && !uvSteps_.empty()) {
    // With three steps of 0.5 s, 1.2 s selects the third, and 1.5 s is past the end and starts
    // over.
    size_t k = size_t(stepTimer_.Command(kTimerGetAppTime) / secondsPerStep_);
    if (k >= uvSteps_.size()) {
      stepTimer_.Command(kTimerReset);
      k = 0;
    }
    // Runs after the frame animation, so its offset replaces the one SetFrame wrote.
    SetUVOffset(uvSteps_[k].u, uvSteps_[k].v);
  }
  Submit();
}

void Sprite::Submit() {
  Device* dev = GetDisplayState().device.get();
  if (!dev) return;
  FixedState& s = dev->state();
  s.world = world_;
  s.minFilter = minFilter_;
  s.magFilter = magFilter_;
  if (mipMaps_) s.mipFilter = minFilter_;
  s.addressU = s.addressV = address_;
  // Together with GreaterEqual, a reference of 1 rejects pixels whose alpha is 0.
  s.alphaRef = 1;
  s.alphaFunc = Cmp::GreaterEqual;
  switch (blendMode_) {
    case 1:
      s.colorOp = StageOp::Modulate, s.srcBlend = Blend::SrcAlpha, s.dstBlend = Blend::One;
      break;
    case 2:
      // Multiplies what is on the screen by one minus the picture's colour: white blackens, black
      // leaves it unchanged.
      s.srcBlend = Blend::Zero, s.dstBlend = Blend::InvSrcColor;
      break;
    case 3:
      s.srcBlend = Blend::InvSrcColor, s.dstBlend = Blend::InvSrcColor;
      break;
    case 4:
      s.colorOp = StageOp::Modulate2x, s.srcBlend = Blend::SrcAlpha, s.dstBlend = Blend::One;
      break;
    case 5:
      s.colorOp = StageOp::Subtract, s.srcBlend = Blend::Zero, s.dstBlend = Blend::InvSrcColor;
      break;
    default:
      // Ordinary alpha blending, also used for mode numbers not listed above.
      s.colorOp = StageOp::Modulate, s.srcBlend = Blend::SrcAlpha, s.dstBlend = Blend::InvSrcAlpha;
      break;
  }
  dev->setFvf(kFvfSpriteVertex);
  s.texture0 = texMatrix_;
  quad_.BindStream();
  // Null is set explicitly, so that an untextured sprite is not drawn with the texture of the one
  // before it.
  dev->setTexture(0, texture_ && texture_->texture ? texture_->texture.get() : nullptr);
  quad_.DrawQuad();
}

}  // namespace Vorn
