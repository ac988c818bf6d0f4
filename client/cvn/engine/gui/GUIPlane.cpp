// The plane and its action scripts.
#include "client/cvn/engine/gui/GUIPlane.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/input/Mouse.h"
#include "client/cvn/engine/render/DisplayState.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/Sprite.h"
#include "client/cvn/engine/sound/Sound.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "platform/text/Numbers.h"

namespace Vorn {

namespace {

// Gives a scene node images, a shared tooltip and small scripts of action words that run when
// events arrive. AddEventAction registers the plane for an event and stores the word in actions_;
// OnEvent then has RunPlaneActions carry out the words bound to that event. Images are sprites
// registered with the scene manager under the plane's name plus a suffix, usually an index, and
// are found again by that key. The tooltip node hangs under the scene root and serves all planes.
// Since an action can delete its own plane, the flag behind alive_ outlives it.
constexpr int32_t kTipsPriority = 99999999;
constexpr uint32_t kTipsWidth = 250;
constexpr uint8_t kMouseLayerKey = 254;

const std::u16string kTipsNodeName = u"GlobalTips";
const std::u16string kTipsLabelName = u"GlobalTipsLabel";
const std::u16string kTipsBackName = u"GlobalTipsBackSprite";

// The seven bindings of mouse handling for a plane named n.
struct MouseBinding {
  // Null marks the one binding whose event is the bare "LB Up", without the plane's name.
  const char16_t* before;  // text before the name
  const char16_t* after;   // text after the name
  const char16_t* action;
};
// For a plane named ok, "ok LB Down" runs c_d and "ok LB Up" runs c_u. The bare "LB Up" runs c_c,
// which forgets the press, so a click needs the plane's own release event to arrive before the
// bare one.
constexpr MouseBinding kMouseBindings[] = {
    {u"", u" LB DClick", u"c_d"},   {u"", u" LB Down", u"c_d"},      {u"", u" LB Up", u"c_u"},
    {nullptr, nullptr, u"c_c"},     {u"Mouse Enter ", u"", u"m_en"}, {u"", u" Mouse Move", u"m_m"},
    {u"Mouse Exit ", u"", u"m_ex"},
};

// Texture rectangles and image sizes are kept to this range, so that sizes and
// positions of the scene stay within its integers whatever a layout says.
constexpr int32_t kMaxImageCoordinate = 1 << 20;
// For example, 2000000 becomes 1048576. The difference of two clamped values is at most 2097152
// either way, so the width and height subtractions cannot overflow.
int32_t ImageCoordinate(int32_t v) {
  return std::clamp(v, -kMaxImageCoordinate, kMaxImageCoordinate);
}

std::u16string BindingEvent(const MouseBinding& b, const std::u16string& name) {
  if (!b.before) return u"LB Up";
  return b.before + name + b.after;
}

// The text after a prefix when the word starts with it.
bool TakePrefix(const std::u16string& word, std::u16string_view prefix, std::u16string& rest) {
  // The rest is written only on a match and may be empty, as for the bare word "Show:".
  if (word.size() < prefix.size() || word.compare(0, prefix.size(), prefix) != 0) return false;
  rest = word.substr(prefix.size());
  return true;
}

// Any other text, the empty one included, gives mode 0.
int32_t BlendModeOf(const std::u16string& mode) {
  if (mode == u"2x") return 4;
  if (mode == u"Sub2x") return 5;
  return 0;
}

}  // namespace

// Finds the shared tooltip node and its label, making whichever is absent. Both are hidden only
// when something was made, so a call while the tooltip is showing leaves it visible.
SceneNode& GlobalTipsNode() {
  SceneNode& root = GetSceneManager().GetRoot();
  SceneNode* node = root.FindChild(kTipsNodeName);
  bool made = false;
  if (!node) {
    node = root.CreateChild(kTipsNodeName);
    node->SetPriority(kTipsPriority);
    made = true;
  }
  SceneNode* label = node->FindChild(kTipsLabelName);
  if (!label) {
    label = node->AddChild(kTipsLabelName, new GUILabel());
    label->SetWidth(kTipsWidth);
    made = true;
  }
  if (made) {
    node->SetVisible(false);
    label->SetVisible(false);
  }
  return *node;
}

GUILabel& GlobalTipsLabel() {
  // The cast relies on the child of this name being a GUILabel; GlobalTipsNode has just made sure
  // that there is one.
  return static_cast<GUILabel&>(*GlobalTipsNode().FindChild(kTipsLabelName));
}

GUIPlane::GUIPlane() : alive_(std::make_shared<bool>(true)) {
  GlobalTipsNode();
}

GUIPlane::~GUIPlane() {
  *alive_ = false;
  // The flag falls first, so anything that hiding the plane sets off already finds it marked as
  // gone.
  SetVisible(false);
}

// Copies images, bindings, visibility and those children that are GUIBase controls; other children
// are left out. Only the top plane gets the new name, the children keep theirs. The caller takes
// over the returned plane.
GUIBase* GUIPlane::Clone(const std::u16string& name) {
  auto* copy = new GUIPlane();
  copy->SetName(name);
  int32_t index = 0;
  for (const auto& [spriteName, sprite] : sprites_) {
    Sprite* image = sprite->Clone();
    // Numbers are given afresh from 0 in the order of sprites_, because the scene manager needs a
    // sprite name of its own for each copy.
    copy->AttachImage(image, name + IntToWString(index++), sprite->IsShown());
  }
  for (const auto& [event, action] : actions_) copy->AddEventAction(event, action);
  copy->SetVisible(visible_);
  for (const auto& [childName, child] : children_) {
    auto* control = dynamic_cast<GUIBase*>(child.get());
    if (control) copy->AddControl(childName, control->Clone(childName));
  }
  return copy;
}

// ---- images ----------------------------------------------------------------------------

Sprite* GUIPlane::GetImage(int32_t index) const {
  // Index 2 of a plane named ok looks for "ok2". The result is null when there is no such image,
  // and callers must test for it.
  auto it = sprites_.find(name_ + IntToWString(index));
  return it == sprites_.end() ? nullptr : it->second;
}

void GUIPlane::SetImageShown(const std::u16string& suffix, bool shown) {
  // One key buffer for every call: this runs for every item a list adds.
  static thread_local std::u16string key;
  key.assign(name_).append(suffix);
  auto it = sprites_.find(key);
  if (it != sprites_.end()) it->second->Show(shown);
}

void GUIPlane::ShowImage(const std::u16string& suffix) {
  // A gated plane ignores showing and hiding while it is disabled; a plane that is not gated does
  // not look at enabled_ at all. The words "Show:" and "Hide:" come through here too.
  if (!gated_ || enabled_) SetImageShown(suffix, true);
}

void GUIPlane::HideImage(const std::u16string& suffix) {
  if (!gated_ || enabled_) SetImageShown(suffix, false);
}

// Takes the sprite over. The caller must not use its pointer afterwards, since a taken name
// deletes the sprite and makes this return false.
bool GUIPlane::AttachImage(Sprite* sprite, const std::u16string& spriteName, bool visible) {
  sprite->Show(visible);
  Sprite* registered = GetSceneManager().AddSprite(spriteName, sprite);  // deletes it when the name is taken
  return registered && AttachSprite(registered);
}

bool GUIPlane::SetImage(const std::u16string& file, uint32_t columns, uint32_t rows, bool visible) {
  if (file.empty()) return false;
  std::unique_ptr<Sprite> sprite(CreateSpriteForFile(file));
  if (!sprite->LoadGrid(file, columns, rows, true)) return false;
  // Ownership is released only after a successful load; until then the unique_ptr frees the sprite
  // on failure. The next number is the sprite count, so a plane with ok0 and ok1 gets ok2. This
  // relies on numbering without gaps, as a name already in use is refused.
  return AttachImage(sprite.release(), name_ + IntToWString(SpriteCount()), visible);
}

// Appends one rectangle of a texture as the next image. Left 10 and right 10 give width 0, so the
// call turns into SetImage with one column and one row, where mipMaps plays no part.
bool GUIPlane::SetImageRect(const std::u16string& file, int32_t left, int32_t right, int32_t top,
                            int32_t bottom, bool visible, bool mipMaps) {
  if (file.empty()) return false;
  left = ImageCoordinate(left), right = ImageCoordinate(right);
  top = ImageCoordinate(top), bottom = ImageCoordinate(bottom);
  // No rectangle (all zero) takes the whole texture; so does one without area, which
  // would otherwise wrap round to an enormous frame.
  if (right - left <= 0 || bottom - top <= 0) return SetImage(file, 1, 1, visible);
  std::unique_ptr<Sprite> sprite(CreateSpriteForFile(file));
  if (!sprite->LoadRect(file, left, right, top, bottom, true, mipMaps)) return false;
  return AttachImage(sprite.release(), name_ + IntToWString(SpriteCount()), visible);
}

bool GUIPlane::AddImage(const std::u16string& file, uint32_t columns, uint32_t rows, bool visible,
                        int32_t index) {
  if (file.empty()) return false;
  const std::u16string spriteName = name_ + IntToWString(index);
  // The old sprite has to go first, or AddSprite would refuse the new one under the same name. If
  // loading then fails, the index is left without an image.
  if (GetSceneManager().HasSprite(spriteName)) GetSceneManager().RemoveSprite(spriteName);
  std::unique_ptr<Sprite> sprite(CreateSpriteForFile(file));
  if (!sprite->LoadGrid(file, columns, rows, true)) return false;
  return AttachImage(sprite.release(), spriteName, visible);
}

bool GUIPlane::AddImageRect(const std::u16string& file, int32_t left, int32_t right, int32_t top,
                            int32_t bottom, bool visible, int32_t index) {
  if (file.empty()) return false;
  const std::u16string spriteName = name_ + IntToWString(index);
  if (GetSceneManager().HasSprite(spriteName)) GetSceneManager().RemoveSprite(spriteName);
  std::unique_ptr<Sprite> sprite(CreateSpriteForFile(file));
  left = ImageCoordinate(left), right = ImageCoordinate(right);
  top = ImageCoordinate(top), bottom = ImageCoordinate(bottom);
  // A rectangle of negative extent is refused rather than read as an enormous frame.
  if (right - left < 0 || bottom - top < 0) return false;
  // A rectangle of zero width or height does get as far as LoadRect, whereas SetImageRect falls
  // back to the whole texture.
  if (!sprite->LoadRect(file, left, right, top, bottom, true, false)) return false;
  return AttachImage(sprite.release(), spriteName, visible);
}

void GUIPlane::SetImageSize(int32_t index, int32_t width, int32_t height) {
  Sprite* s = GetImage(index);
  if (!s || s->GetFrameWidth() == 0 || s->GetFrameHeight() == 0) return;  // nothing to scale from
  width = ImageCoordinate(width), height = ImageCoordinate(height);
  // Scales are percentages of the frame: a frame 64 wide asked to be 32 wide gets 50. The casts
  // keep the division from being cut to whole numbers.
  s->SetScale(float(width) / float(s->GetFrameWidth()) * 100.f,
              float(height) / float(s->GetFrameHeight()) * 100.f);
}

// Like the three setters after it, does nothing when the plane has no image at that index.
void GUIPlane::SetImageColor(int32_t index, int32_t r, int32_t g, int32_t b) {
  if (Sprite* s = GetImage(index)) s->SetColor(r, g, b);
}

void GUIPlane::SetImageTransparency(int32_t index, int32_t percent) {
  if (Sprite* s = GetImage(index)) s->SetTransparency(percent);
}

void GUIPlane::SetImageRotation(int32_t index, float radians) {
  if (Sprite* s = GetImage(index)) s->SetRotation(radians);
}

void GUIPlane::SetImageUV(int32_t index, int32_t u, int32_t v) {
  if (Sprite* s = GetImage(index)) s->SetUVOffset(u, v);
}

// ---- clicks, cursor, tooltip -----------------------------------------------------------

void GUIPlane::Click() {
  if (gated_ && !enabled_) return;
  // Queued rather than delivered at once, so click listeners do not run in the middle of the
  // plane's action words.
  if (IsShown()) GetEventManager().Post(name_ + u" Click", {}, false);
}

void GUIPlane::SetCursor(const std::u16string& cursor) {
  if (gated_ && !enabled_) return;
  GetSceneManager().SetMouseCursor(cursor);
}

void GUIPlane::SetTips(const std::u16string& text, const std::u16string& uiFolder) {
  tips_ = text;
  SceneManager& scene = GetSceneManager();
  // The background sprite is shared by all planes and made by the first call; later calls store
  // only their text, and their folder goes unused.
  if (scene.HasSprite(kTipsBackName)) return;
  auto* back = new Sprite();
  // The rectangle is one pixel by one pixel, which lets ShowTooltip set the size in pixels through
  // the scale.
  back->LoadRect(uiFolder + u"Img\\common.bmp", 0, 1, 90, 91, false, false);
  if (Sprite* registered = scene.AddSprite(kTipsBackName, back)) GlobalTipsNode().AttachSprite(registered);
}

void GUIPlane::ShowTooltip() {
  SceneNode& node = GlobalTipsNode();
  GUILabel& label = GlobalTipsLabel();
  // Text and size are reset so that the previous tip cannot affect the measurement. The tip is
  // first laid out as a single line.
  label.SetText(u"");
  label.SetAutoSize(true);
  label.SetMultiLine(false);
  label.SetWidth(1);
  label.SetHeight(1);
  label.SetText(tips_);
  // A tip wider than 250 on one line is laid out again as several lines of that width. This must
  // be settled before the position is worked out, which uses the label's final size.
  if (label.GetWidth() > kTipsWidth) {
    label.SetText(u"");
    label.SetAutoSize(true);
    label.SetMultiLine(true);
    label.SetWidth(kTipsWidth);
    label.SetText(tips_);
  }
  const CMouse* mouse = GetMouse();
  // The tip goes 30 right of the mouse and 10 above it, in 64 bits so that the sums cannot
  // overflow. A mouse at 5, 5 gives 35, -5, and the next line raises the -5 to 0.
  int64_t x = (mouse ? mouse->GetX() : 0) + 30, y = (mouse ? mouse->GetY() : 0) - 10;
  x = std::max<int64_t>(x, 0), y = std::max<int64_t>(y, 0);
  const DisplayState& display = GetDisplayState();
  // Pushes the tip back from the right edge: on a display 800 wide, a label of 100 at x 810 moves
  // to 700.
  if (x + label.GetWidth() > display.width) x = int64_t(display.width) - label.GetWidth();
  if (y + label.GetHeight() > display.height) y = int64_t(display.height) - label.GetHeight();
  node.SetPositionInt(int32_t(x), int32_t(y), kAnchorTopLeft);
  if (Sprite* back = GetSceneManager().FindSprite(kTipsBackName)) {
    // One source pixel at width times 100 percent covers the label exactly: a width of 120 gives a
    // scale of 12000.
    back->SetScale(float(label.GetWidth()) * 100.f, float(label.GetHeight()) * 100.f);
    back->SetColor(0, 0, 0);
    back->SetTransparency(20);
  }
  node.SetVisible(true);
  label.SetVisible(true);
}

// ---- event bindings --------------------------------------------------------------------

void GUIPlane::AddEventAction(const std::u16string& event, const std::u16string& action) {
  if (!GetEventManager().Register(event, this)) return;  // an empty event name binds nothing
  // Stored only once registration has succeeded, so the table holds no word for an event the plane
  // was refused. One event may have several words.
  actions_.emplace(event, action);
}

// Drops all words of the event, whoever bound them; RemoveEventAction takes out a single word.
void GUIPlane::RemoveEventActions(const std::u16string& event) {
  GetEventManager().Unregister(event, this);
  actions_.erase(event);
}

void GUIPlane::RemoveEventAction(const std::u16string& event, const std::u16string& action) {
  auto [first, last] = actions_.equal_range(event);
  // erase returns the following entry, which the loop needs because the erased iterator is no
  // longer valid.
  for (auto it = first; it != last;) it = it->second == action ? actions_.erase(it) : std::next(it);
  // The registration stays while other words remain on the event. Switching the mouse off
  // therefore leaves a layout's own word on "ok LB Down" working.
  if (!actions_.count(event)) GetEventManager().Unregister(event, this);
}

void GUIPlane::ClearEventActions() {
  while (!actions_.empty()) RemoveEventActions(actions_.begin()->first);
}

void GUIPlane::EnableMouse(bool on) {
  // Without this return, a second call with true would bind every mouse word twice.
  if (on == mouseEnabled_) return;
  if (on) {
    AddLayerKey(kMouseLayerKey);
    for (const MouseBinding& b : kMouseBindings) AddEventAction(BindingEvent(b, name_), b.action);
  } else {
    layerKeys_.erase(kMouseLayerKey);
    // The event names are built again from name_, so the name must be the same as when the mouse
    // was enabled, or the old bindings stay.
    for (const MouseBinding& b : kMouseBindings) RemoveEventAction(BindingEvent(b, name_), b.action);
  }
  mouseEnabled_ = on;
}

int32_t GUIPlane::OnEvent(const std::u16string& name, const std::u16string& argument) {
  return RunPlaneActions(name, argument, nullptr);
}

std::vector<std::u16string> GUIPlane::BoundActions(const std::u16string& event) const {
  std::vector<std::u16string> words;
  auto [first, last] = actions_.equal_range(event);
  for (auto it = first; it != last; ++it) words.push_back(it->second);
  return words;
}

int32_t GUIPlane::RunPlaneActions(const std::u16string& name, const std::u16string&, bool* deleted) {
  if (deleted) *deleted = false;
  // The actions may change the table (and a listener they wake may delete the plane):
  // walk a copy, and stop when the plane is gone.
  const std::vector<std::u16string> words = BoundActions(name);
  if (words.empty()) return kEventContinue;
  const std::shared_ptr<bool> alive = alive_;
  int32_t result = kEventContinue;
  std::u16string rest;
  for (const std::u16string& word : words) {
    if (!*alive) {
      if (deleted) *deleted = true;
      return kEventStop;
    }
    // Words that match no branch are passed over. GUIOptional depends on this: it handles Enable
    // and Disable itself and then passes the same event on to this loop.
    if (word == u"Show") {
      SetVisible(true);
    } else if (word == u"Hide") {
      SetVisible(false);
    } else if (TakePrefix(word, u"Show:", rest)) {
      ShowImage(rest);
    } else if (TakePrefix(word, u"Hide:", rest)) {
      HideImage(rest);
    } else if (TakePrefix(word, u"Color:", rest)) {
      const int32_t n = plat::wtoi(rest);
      // The number packs red, green and blue into eight bits each: 16744448 gives 255, 128 and 0.
      SetColor((n >> 16) & 255, (n >> 8) & 255, n & 255);
    } else if (TakePrefix(word, u"Sound:", rest)) {
      // Without a sound system the word does nothing.
      if (AudioBase* sound = GetSound())
        sound->PlaySound(WideToNarrow(u"\\Sound\\" + rest), false, SoundPosition{});
    } else if (TakePrefix(word, u"Cursor:", rest)) {
      SetCursor(rest);
    } else if (TakePrefix(word, u"Blend:", rest)) {
      SetBlendMode(BlendModeOf(rest));
    } else if (word == u"c_d") {
      pressed_ = true;
    } else if (word == u"c_u") {
      if (pressed_) {
        // Cleared before the click, so one press gives at most one click; a release without a
        // press gives none.
        pressed_ = false;
        Click();
      }
    } else if (word == u"OnClick") {
      Click();
    } else if (word == u"c_c") {
      pressed_ = false;
    } else if (word == u"StopEvent") {
      // Changes only the return value; the words after it still run.
      result = kEventStop;
    } else if (word == u"UnloadMe") {
      // Without a parent there is nobody to unload the plane from: the word does nothing.
      if (!parent_) continue;
      // A copy, because name_ would be destroyed along with the plane while the parent is still
      // using the argument.
      const std::u16string self = name_;
      if (deleted) *deleted = true;
      parent_->RemoveChildByName(self);
      // Returns at once, as no member may be touched after the removal.
      return kEventStop;
    } else if (word == u"m_m") {
      if (!tips_.empty()) ShowTooltip();
    } else if (word == u"m_ex") {
      // Hides the shared tooltip whichever plane showed it last.
      SceneNode& node = GlobalTipsNode();
      node.SetVisible(false);
      GlobalTipsLabel().SetVisible(false);
    }
  }
  return result;
}

}  // namespace Vorn
