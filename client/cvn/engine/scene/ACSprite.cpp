// Animated sprites: reading ".xac" files, playing their animations and drawing.
#include "client/cvn/engine/scene/ACSprite.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "client/cvn/engine/package/zPak.h"
#include "client/cvn/engine/render/DisplayState.h"
#include "client/cvn/engine/scene/CompositeLoad.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/engine/xml/LayoutAttributes.h"
#include "platform/gfx/GfxMath.h"

namespace Vorn {

namespace {

float BackWidth() {
  return float(GetDisplayState().width);
}
float BackHeight() {
  return float(GetDisplayState().height);
}

bool Has(const TiXmlElement& e, const char* name) {
  return e.Attribute(name) != nullptr;
}

// A layer size given as "a<pixels>" selects a rectangle of the picture.
bool IsRectSize(const char* text) {
  // Needs a non-null text, which AddLayer ensures by requiring both attributes first. An empty
  // text compares its terminator and so counts as a grid size.
  return text[0] == 'a';
}

}  // namespace

ACSprite::ACSprite() = default;

ACSprite::~ACSprite() {
  ACSprite::Unload();
}

// LoadGrid calls this first, so a second load numbers its layers from 0 and its frames from 1
// again. Clearing layers_ also destroys the layer sprites it owns.
void ACSprite::Unload() {
  layers_.clear();
  file_.clear();
  animations_.clear();
  frames_.clear();
  document_.reset();
  Sprite::Unload();
}

// The pointer reaches into animations_ and must not be kept past Unload, which clears the map. An
// unknown name gives null.
const ACSprite::Animation* ACSprite::FindAnimation(const std::u16string& name) const {
  auto it = animations_.find(name);
  return it == animations_.end() ? nullptr : &it->second;
}

bool ACSprite::LoadFile(const std::u16string& file, int32_t, int32_t, int32_t, int32_t, bool colourKey) {
  return LoadGrid(file, 1, 1, colourKey);
}

bool ACSprite::LoadGrid(const std::u16string& file, uint32_t, uint32_t, bool) {
  Unload();
  file_ = file;
  columns_ = rows_ = 1;
  frameCount_ = 0;
  firstFrame_ = lastFrame_ = 1;
  // Frame numbers are 1-based and 0 means no frame, which Draw skips.
  currentFrame_ = 0;
  secondsPerFrame_ = 0;
  loops_ = loopsDone_ = 0;
  // Stays in scope until the load ends, while AddLayer asks the same class for each layer. A
  // refusal in either place makes the load return false.
  CompositeLoad load(file);
  if (!load.Allowed()) return false;

  ByteBuffer bytes;
  if (!GetzPak().GetFileAsStreamW(file, bytes)) return false;
  document_ = std::make_unique<TiXmlDocument>();
  const bool parsed = ParseXmlText(*document_, std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                                                bytes.size())) == XmlParseResult::kOk;
  // A syntax error and a wrong root element both end as a null root and share the error path
  // below.
  const TiXmlElement* root = parsed ? document_->FirstChildElement("XAC") : nullptr;
  if (!root) {
    ShowErrorBox(file + GetLanguageTable().GetText(u"Ani_XMLLoadErr"), u"Anime Error");
    document_.reset();
    return false;
  }
  const std::u16string context = file + u" ";
  if (!RequireLayoutAttributes(root, context, {"width", "height"})) return false;
  // Clamped before the cast, since a width of -5 would otherwise become 4294967291.
  width_ = uint32_t(std::max(IntAttribute(root, "width"), 0));
  height_ = uint32_t(std::max(IntAttribute(root, "height"), 0));

  // Sprites and animations may come in any order: operations keep a plain layer index that is
  // checked only when they are applied.
  for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
    const std::string_view tag = e->Value();
    if (tag == "Sprite") {
      if (!AddLayer(*e, context)) return false;
    } else if (tag == "Anime") {
      AddAnimation(*e, context);
    }
  }
  // Taken after the loop because AddLayer may have enlarged width_ and height_. SetScale
  // multiplies these unscaled sizes, so repeated scaling does not build up.
  frameWidth_ = width_;
  frameHeight_ = height_;
  loaded_ = shown_ = true;
  frameCount_ = uint32_t(frames_.size());
  if (!frames_.empty()) currentFrame_ = 1;
  // A file without frames returns false although loaded_ is set; currentFrame_ then stays 0 and
  // nothing is drawn.
  return !frames_.empty();
}

// False ends the whole load, while a layer lacking an attribute is skipped with true. A skipped
// layer takes no index: the next accepted one gets the number it would have had.
bool ACSprite::AddLayer(const TiXmlElement& e, const std::u16string& context) {
  if (!RequireLayoutAttributes(&e, context, {"file", "Ahoriz", "Avert"})) return true;  // skipped
  if (!CompositeLoad::TakeLayer()) return false;
  const std::u16string file = WideAttribute(&e, "file");
  const char* across = e.Attribute("Ahoriz");
  const char* down = e.Attribute("Avert");
  std::unique_ptr<Sprite> sprite(CreateSpriteForFile(file));
  bool loaded;
  // Both sizes must have the prefix: "a4" and "a2" select the 4 by 2 pixels at the picture's top
  // left. Otherwise both are read as counts of columns and rows.
  if (IsRectSize(across) && IsRectSize(down))
    loaded = sprite->LoadRect(file, 0, ReadLayoutInt(across + 1), 0, ReadLayoutInt(down + 1), true, false);
  else
    loaded = sprite->LoadGrid(file, uint32_t(ReadLayoutInt(across)), uint32_t(ReadLayoutInt(down)), true);
  if (!loaded) return false;
  sprite->SetWorldMatrix(world_);
  width_ = std::max(width_, sprite->GetWidth());
  height_ = std::max(height_, sprite->GetHeight());
  layers_.push_back(Layer{std::move(sprite), 0, 0});
  return true;
}

// Appends to the shared frames_: with 2 frames already there, an animation of 3 gets firstFrame 3
// and lastFrame 5. Without Frame elements, lastFrame ends one below firstFrame.
void ACSprite::AddAnimation(const TiXmlElement& e, const std::u16string& context) {
  if (!RequireLayoutAttributes(&e, context, {"name", "inv"})) return;
  Animation a;
  a.name = WideAttribute(&e, "name");
  a.secondsPerFrame = float(RealAttribute(&e, "inv"));
  a.firstFrame = int32_t(frames_.size()) + 1;
  for (const TiXmlElement* f = e.FirstChildElement("Frame"); f; f = f->NextSiblingElement("Frame")) {
    Frame frame;
    int32_t layer = 0;
    bool cellPicked = false;  // a "G" with f > 0 earlier in this frame
    for (const TiXmlElement* o = f->FirstChildElement(); o; o = o->NextSiblingElement()) {
      // Read before the kind is examined, so even an element that records nothing switches the
      // layer for those after it. Each frame starts at layer 0 again.
      if (Has(*o, "i")) layer = IntAttribute(o, "i");
      Operation op;
      op.kind = o->Value()[0];
      op.layer = layer;
      bool recorded = false;
      switch (op.kind) {
        case 'B':
          if ((recorded = Has(*o, "m"))) op.b[0] = uint8_t(IntAttribute(o, "m"));
          break;
        case 'C':
          if ((recorded = Has(*o, "r") && Has(*o, "g") && Has(*o, "b"))) {
            // "a" is optional and reads as 0 when missing, which leaves only this sprite's own
            // transparency in Apply's sum.
            op.b[0] = uint8_t(IntAttribute(o, "a"));
            op.b[1] = uint8_t(IntAttribute(o, "r"));
            op.b[2] = uint8_t(IntAttribute(o, "g"));
            op.b[3] = uint8_t(IntAttribute(o, "b"));
          }
          break;
        case 'G':
          op.n[0] = IntAttribute(o, "f");
          // Once set, this drops later T operations of the frame for all layers; a T recorded
          // earlier stays.
          cellPicked = cellPicked || op.n[0] > 0;
          recorded = op.n[0] > 0;
          break;
        case 'M':
        case 'Z': {
          const char* a = op.kind == 'M' ? "x" : "w";
          const char* b = op.kind == 'M' ? "y" : "h";
          if ((recorded = Has(*o, a) && Has(*o, b))) {
            op.f[0] = float(RealAttribute(o, a));
            op.f[1] = float(RealAttribute(o, b));
          }
          break;
        }
        case 'O':
        case 'R': {
          const char* a = op.kind == 'O' ? "z" : "a";
          if ((recorded = Has(*o, a))) op.f[0] = float(RealAttribute(o, a));
          break;
        }
        case 'S':
          recorded = true;
          break;
        case 'T':
          if ((recorded = Has(*o, "x") && Has(*o, "y") && !cellPicked)) {
            op.n[0] = IntAttribute(o, "x");
            op.n[1] = IntAttribute(o, "y");
          }
          break;
        default:
          break;
      }
      if (recorded) frame.push_back(op);
    }
    frames_.push_back(std::move(frame));
  }
  a.lastFrame = int32_t(frames_.size());
  // A repeated name replaces the earlier entry. The earlier frames stay in frames_ and keep their
  // numbers, so later animations are not shifted.
  animations_[a.name] = a;
}

void ACSprite::PlayAnimation(const std::u16string& name, int32_t loops) {
  const Animation* a = FindAnimation(name);
  if (!a) return;
  PlayFrames(a->secondsPerFrame, uint32_t(a->firstFrame), uint32_t(a->lastFrame), loops, 0);
}

// With no frames, even the corrected 1 exceeds frameCount_, so currentFrame_ stays as it was.
void ACSprite::SetFrame(uint32_t n) {
  if (n == 0) n = 1;
  if (n > frameCount_) return;
  currentFrame_ = n;
}

void ACSprite::SetTransparency(int32_t percent) {
  transparency_ = std::clamp(percent, 0, 100);
}

void ACSprite::SetScale(float xPercent, float yPercent) {
  // Cleared before SetPosition below, which would otherwise stretch the sprite to the screen
  // again.
  stretch_ = false;
  scale_ = {xPercent / 100.f, yPercent / 100.f};
  width_ = ScaledSize(scale_.x, frameWidth_);
  height_ = ScaledSize(scale_.y, frameHeight_);
  SetPosition(x_, y_);
  if (owner_) owner_->RecomputeBounds();
}

void ACSprite::SetPosition(float x, float y) {
  x_ = x, y_ = y;
  // Offsets the growth about the screen's centre: at width 64 and scale 2 it adds 32, so x = 0
  // stays at the left edge. The y value is negated because screen y runs downwards.
  translation_.x = x + BackWidth() * 0.5f * (scale_.x - 1);
  translation_.y = -(y + BackHeight() * 0.5f * (scale_.y - 1));
  RebuildWorldMatrix();
  for (Layer& l : layers_) l.sprite->SetPosition(l.x, l.y);
  if (stretch_) StretchToScreen(false);
}

void ACSprite::SetDepth(float z) {
  for (Layer& l : layers_) l.sprite->SetDepth(z);
}

void ACSprite::SetTextureFilter(uint32_t minFilter, uint32_t magFilter, uint32_t address) {
  for (Layer& l : layers_) l.sprite->SetTextureFilter(minFilter, magFilter, address);
}

void ACSprite::SetBlendMode(int32_t mode) {
  blendMode_ = mode;
  for (Layer& l : layers_) l.sprite->SetBlendMode(mode);
}

void ACSprite::DrawLayer(int32_t index) {
  if (index < 0 || size_t(index) >= layers_.size()) return;
  Sprite& s = *layers_[size_t(index)].sprite;
  // The previous draw left the combined matrix in the layer. Rebuilding first keeps world_ from
  // being multiplied in twice.
  s.RebuildWorldMatrix();
  s.SetWorldMatrix(s.GetWorldMatrix() * world_);
  s.Draw();
}

// Changes stay on the layer after the frame, so a later frame without an M draws it where the last
// M put it. An index with no layer is ignored.
void ACSprite::Apply(const Operation& op) {
  if (op.layer < 0 || size_t(op.layer) >= layers_.size()) return;
  Layer& l = layers_[size_t(op.layer)];
  Sprite& s = *l.sprite;
  switch (op.kind) {
    case 'B':
      s.SetBlendMode(op.b[0]);
      break;
    case 'C':
      s.SetTransparency(op.b[0] + transparency_);
      s.SetColor(op.b[1], op.b[2], op.b[3]);
      break;
    case 'G':
      s.SetFrame(uint32_t(op.n[0]));
      break;
    case 'M':
      // Also stored in the layer, because SetPosition places the layers again from these values.
      l.x = op.f[0], l.y = op.f[1];
      s.SetPosition(l.x, l.y);
      break;
    case 'O':
      s.SetDepth(op.f[0]);
      break;
    case 'R':
      s.SetRotation(op.f[0]);
      break;
    case 'S':
      // Draws at once with the state reached so far; operations after the S show only at a later
      // draw.
      DrawLayer(op.layer);
      break;
    case 'T':
      s.SetUVOffset(op.n[0], op.n[1]);
      break;
    case 'Z':
      s.SetScale(op.f[0], op.f[1]);
      break;
  }
}

void ACSprite::Draw() {
  if (!loaded_ || !shown_) return;
  const float bw = BackWidth(), bh = BackHeight();
  // A sprite wholly off screen returns before the timing, so neither its frame nor its loop count
  // advances meanwhile.
  if (x_ > bw || y_ + float(height_) < 0 || x_ + float(width_) < 0 || y_ > bh) return;
  // Near zero the division is avoided and the frame chosen by SetFrame stays.
  if (std::fabs(secondsPerFrame_) > 0.00001f) {
    // Whole frames since the timer's reset, kept within the frame numbers' range.
    const double steps =
        std::clamp(double(frameTimer_.Command(kTimerGetAppTime)) / secondsPerFrame_, 0.0, 1e9);
    // With firstFrame_ 3 and 0.1 s per frame, 0.25 s gives 2 whole steps and frame 5.
    uint32_t n = firstFrame_ + uint32_t(steps);
    // However far the time has run past the end, one pass is counted and the timer starts afresh.
    if (n > lastFrame_) {
      frameTimer_.Command(kTimerReset);
      ++loopsDone_;
      // A loops_ of 0 repeats without end.
      if (loops_ != 0 && loopsDone_ >= loops_) {
        n = lastFrame_;
        StopFrames();
      } else {
        n = firstFrame_;
      }
    }
    SetFrame(n);
  }
  if (currentFrame_ < 1 || currentFrame_ > frames_.size()) return;
  for (const Operation& op : frames_[currentFrame_ - 1]) Apply(op);
}

}  // namespace Vorn
