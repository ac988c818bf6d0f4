// The edge arrow of the galaxy view.
#include "client/cvn/game/maps/Arrow.h"

#include <algorithm>
#include <cmath>

#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/render/DisplayState.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/scene/Sprite.h"
#include "client/cvn/game/maps/Galaxy.h"
#include "client/cvn/game/maps/MapGeometry.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/net/records/RecordText.h"

namespace {

// Keeps a pulsing arrow at the border of the map view while the chosen star system lies outside
// it. Build creates the hidden node with its sprites, label and backing patch; PointAt stores the
// target and sets shown_. From then on OnTick works out where the target is on the screen, hides
// the node when it is in view, and otherwise places, turns and fades the arrow. Hide clears
// shown_, which makes OnTick return at once.
constexpr int32_t kTopPriority = 99999999;
constexpr char16_t kArrowSheet[] = u"\\Map\\Galaxy\\arrow2.stx";
constexpr float kPi = 3.14159265f;

// The pulse's time, shared by every arrow and never reset.
float& PulseClock() {
  // The reference lets OnTick advance the time in place, so an arrow shown again picks up the
  // pulse where it stood.
  static float seconds = 0;
  return seconds;
}

Vorn::Sprite* RectSprite(const std::u16string& name, const std::u16string& file, int32_t left, int32_t right,
                         int32_t top, int32_t bottom, bool colourKey) {
  Vorn::SceneManager& scene = Vorn::GetSceneManager();
  // A sprite name already in use gives null and leaves the existing sprite alone. The callers
  // check for null and go on without it.
  if (scene.HasSprite(name)) return nullptr;
  auto* sprite = new Vorn::Sprite();
  sprite->LoadRect(file, left, right, top, bottom, colourKey, false);
  return scene.AddSprite(name, sprite);
}

// A coordinate pulled in from the side it lies beyond: below the low margin 20 pixels in
// and no lower than `low`, above the high margin 40 pixels in and no higher than `high`.
float PullIn(float v, float low, float high) {
  // With low 0 and high 1016, 10 becomes 30 and 1000 becomes 960, while -300 stops at 0 and 2000
  // stops at 1016.
  if (v < low + 20) return std::max(v + 20, low);
  if (v > high - 40) return std::min(v - 40, high);
  return v;
}

}  // namespace

Arrow::Arrow(const Galaxy& galaxy) : galaxy_(galaxy) {
  InitFixedRecord(target_);
}

Arrow::~Arrow() = default;

void Arrow::Build(Vorn::SceneNode* ui) {
  // A repeated call changes nothing. If creating the node fails, node_ stays null and a later call
  // can try again.
  if (node_ || !ui) return;
  node_ = ui->CreateChild(u"M874_Arrow");
  if (!node_) return;
  // Both sprites show the same picture on the same node. OnTick turns them together but fades just
  // the first, so the second keeps its transparency throughout the pulse.
  sprite_ = RectSprite(u"M874_Arrow Sprite", kArrowSheet, 0, 45, 0, 45, true);
  sprite2_ = RectSprite(u"M874_Arrow Sprite2", kArrowSheet, 0, 45, 0, 45, true);
  for (Vorn::Sprite* s : {sprite_, sprite2_}) {
    if (!s) continue;
    s->SetTextureFilter(2, 2, 1);
    node_->AttachSprite(s);
  }
  node_->SetPriority(kTopPriority);
  node_->SetVisible(false);

  label_ = new Vorn::GUILabel();
  if (node_->AddChild(u"M874_Arrow Lab", label_)) {
    label_->SetAutoSize(true);
    label_->SetMultiLine(true);
    label_->SetColor(0, 255, 0);
    label_->SetWidth(60);
    label_->SetText(u"");
    label_->SetVisible(true);
    label_->SetPositionInt(45, 18, 0);
    label_->SetPriority(kTopPriority);
  } else {
    // The later uses of the label test for null, so the arrow works without its text.
    label_ = nullptr;
  }

  back_ = node_->CreateChild(u"M874_Arrow Back");
  if (back_) {
    ClientApp* app = GetApp();
    const std::u16string skin = app ? app->Engine().SkinFolder() : std::u16string();
    if (Vorn::Sprite* patch =
            RectSprite(u"M874_Arrow BackSprite", skin + u"Img\\common.bmp", 0, 1, 90, 91, false)) {
      patch->SetColor(0, 0, 0);
      patch->SetTransparency(60);
      // The patch is cut from a single pixel and stretched to the label's size times 100: a width
      // of 60 gives a scale of 6000.
      const float w = label_ ? float(label_->GetWidth()) : 0.f, h = label_ ? float(label_->GetHeight()) : 0.f;
      patch->SetScale(w * 100.0f, h * 100.0f);
      back_->AttachSprite(patch);
    }
    back_->SetPositionInt(45, 18, 0);
  }
}

void Arrow::PointAt(int32_t index, const std::u16string& prefix) {
  // The index is clamped before the lookup. The record is copied into target_, so OnTick works on
  // this copy until the next PointAt.
  target_ = galaxy_.GetStarSystem(galaxy_.ClampSystemIndex(index));
  if (label_) label_->SetText(prefix + records::FieldText(target_.name));
  // The node is not made visible here, because OnTick decides that from the target's place on the
  // screen.
  SetInterval(0.01f);
  shown_ = true;
}

void Arrow::Hide() {
  if (node_) node_->SetVisible(false);
  shown_ = false;
}

void Arrow::OnTick(float elapsedSeconds) {
  if (!shown_ || !node_) return;
  // The view leaves out 264 pixels on the right, 30 at the top and 110 at the bottom. A display of
  // 1280 by 800 gives x from 0 to 1016 and y from 30 to 690.
  const DisplayState& display = GetDisplayState();
  const float x0 = 0, x1 = float(int32_t(display.width) - 264), y0 = 30,
              y1 = float(int32_t(display.height) - 110);
  Vorn::SceneNode* map = galaxy_.Root();
  if (!map) return;
  // The map root's screen position is read on each tick, so the arrow follows when the map is
  // moved.
  const float tx = float(double(map->GetScreenXf()) + target_.x);
  const float ty = float(double(map->GetScreenYf()) + target_.y);
  // These margins must match those in PullIn: a target that passes would be returned unchanged on
  // both axes. For 1280 by 800 that is x from 20 to 976 and y from 50 to 650.
  if (x0 + 20 <= tx && tx <= x1 - 40 && y0 + 20 <= ty && ty <= y1 - 40) {
    node_->SetVisible(false);
    return;
  }
  node_->SetVisible(true);
  node_->SetPosition(PullIn(tx, x0, x1), PullIn(ty, y0, y1), 0);

  // The angle is taken towards the target itself, not towards the pulled-in place where the arrow
  // stands.
  const float r = kPi - AngleTo(x1 / 2, y1 / 2, tx, ty);
  for (Vorn::Sprite* s : {sprite_, sprite2_})
    if (s) s->SetRotation(r);
  // A target to the right puts the label on the arrow's left.
  const int32_t side = (r > kPi / 2 || r < -kPi / 2) ? -45 : 45;
  if (label_) label_->SetPositionInt(side, 18, 0);
  if (back_) back_->SetPositionInt(side, 18, 0);

  float& clock = PulseClock();
  clock += elapsedSeconds;
  // The cosine swings the transparency between 100 and 0. It is 100 at time 0, 0 after a third of
  // a second and 100 again after two thirds.
  if (sprite_) sprite_->SetTransparency(int32_t((std::cos(3 * kPi * clock) + 1) * 50));
}
