// The star-system map's node tree.
#include "client/cvn/game/maps/SolarNode.h"

#include <algorithm>

#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/render/DisplayState.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/scene/Sprite.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/game/maps/SolarGraph.h"

namespace {

// Builds the scene nodes of the star-system map once under a given parent, hands them to the
// drawings that share them, and takes them away again. Build makes two separate subtrees, the map
// and the panels' node, and places the panels through the same handler that later answers a device
// reset. AttachGraph passes on the node pointers as they are at that moment, so it has to follow
// Build for a drawing to get real nodes. Unload removes both subtrees, then clears the pointers
// held here, in the panels and in the attached drawings.
constexpr uint8_t kMapLayerKey = 254;
constexpr char16_t kIconSheet[] = u"\\Map\\Galaxy\\icon.stx";

// A registered one-frame sprite of a rectangle of a picture.
Vorn::Sprite* RectSprite(const std::u16string& name, const std::u16string& file, int32_t left, int32_t right,
                         int32_t top, int32_t bottom, bool colourKey) {
  auto* sprite = new Vorn::Sprite();
  sprite->LoadRect(file, left, right, top, bottom, colourKey, false);
  return Vorn::GetSceneManager().AddSprite(name, sprite);
}

Vorn::LinkNode* StarField(const std::u16string& sprite, const std::u16string& file) {
  auto* node = new Vorn::LinkNode();
  node->mode = 2;
  if (Vorn::Sprite* s = RectSprite(sprite, file, 0, 256, 0, 256, true)) node->AttachSprite(s);
  return node;
}

Vorn::GUILabel* MakeLabel(Vorn::SceneNode* parent, const std::u16string& name, int32_t x, int32_t y) {
  auto* label = new Vorn::GUILabel();
  if (!parent->AddChild(name, label)) return nullptr;
  label->SetPositionInt(x, y, 0);
  label->SetVisible(true);
  label->SetAutoSize(true);
  return label;
}

}  // namespace

SolarNode::SolarNode() = default;

SolarNode::~SolarNode() {
  // Unload calls into the parent, so the parent must still exist here unless Unload has already
  // run.
  Unload();
}

void SolarNode::Build(Vorn::SceneNode* parent, int32_t priority, int32_t x, int32_t y, bool noPanelLayerKey) {
  if (root_ || built_ || !parent) return;
  root_ = parent->CreateChild(u"Solar Map");
  if (!root_) return;
  // Set only once the root exists, so a call that failed before this point can be repeated. Unload
  // leaves it set, which is why a later Build does nothing.
  built_ = true;
  parent_ = parent;
  root_->AddLayerKey(kMapLayerKey);
  root_->SetPriority(priority);
  root_->SetPositionInt(x, y, 0);
  root_->SetVisible(false);

  Vorn::LinkNode* links2 = StarField(u"Link_Star2", u"\\Map\\star1.stx");
  Vorn::LinkNode* links1 = StarField(u"Link_Star1", u"\\Map\\star.stx");
  // Children take their priority from the order in which they are added, from 0 up, so the cloud
  // has to be created between the two star fields, and the objects and labels after them.
  backLayer2_ = root_->AddChild(u"SolarLinks2", links2);
  cloudLayer_ = root_->CreateChild(u"SolarClouds");
  backLayer1_ = root_->AddChild(u"SolarLinks1", links1);

  objects_ = root_->CreateChild(u"SolarObjs");
  if (objects_) {
    objects_->SetPositionInt(0, 0, 0);
    objects_->AddLayerKey(kMapLayerKey);
  }
  nameLabel_ = MakeLabel(root_, u"Now Solar Name", 10, 10);
  if (nameLabel_) nameLabel_->SetColor(255, 255, 125);
  helpLabel_ = MakeLabel(root_, u"Now Solar Help", 10, 30);
  if (helpLabel_) {
    helpLabel_->SetCentered(true);
    helpLabel_->SetColor(255, 255, 255);
    helpLabel_->SetText(Vorn::GetLanguageTable().GetText(u"SOLAR_NOSELECT"));
  }
  // The top and left lines of the system's frame; the drawing adds the other two.
  if (objects_) {
    if (Vorn::Sprite* top = RectSprite(u"Line_Star1", kIconSheet, 7, 8, 25, 26, false)) {
      // The picture is a single pixel scaled in per cent: 94500 makes it 945 pixels long, which is
      // 21 cells of 45 pixels.
      top->SetScale(94500, 100);
      top->SetTransparency(50);
      objects_->AttachSprite(top);
    }
    if (Vorn::Sprite* left = RectSprite(u"Line_Star2", kIconSheet, 7, 8, 25, 26, false)) {
      left->SetScale(100, 94500);
      left->SetTransparency(50);
      objects_->AttachSprite(left);
    }
  }

  controls_ = parent->CreateChild(u"SolarCtrls");
  if (controls_) {
    if (!noPanelLayerKey) controls_->AddLayerKey(kMapLayerKey);
    controls_->SetVisible(false);
  }
  sidePanel_.Load(controls_);
  fleetPanel_.Load(controls_);
  OnEvent(u"ResetDevice", u"");
  Vorn::GetEventManager().Register(u"ResetDevice", this);
}

int32_t SolarNode::OnEvent(const std::u16string& name, const std::u16string&) {
  if (name != u"ResetDevice") return 0;
  const DisplayState& display = GetDisplayState();
  if (controls_) controls_->SetPositionInt(int32_t(display.width) - 208, 32, 0);
  // Clamped before the cast to unsigned, since a display narrower than 255 would otherwise give a
  // huge width; 1024 gives 769.
  if (helpLabel_) helpLabel_->SetWidth(uint32_t(std::max<int32_t>(int32_t(display.width) - 255, 0)));
  return 0;
}

void SolarNode::Unload() {
  if (!parent_) return;
  parent_->RemoveChildByName(u"Solar Map");
  parent_->RemoveChildByName(u"SolarCtrls");
  // The drawings stay in the list; they get null nodes so that they do not keep pointers into the
  // removed tree.
  for (SolarGraph* graph : graphs_)
    graph->SetNodes(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  sidePanel_.Forget();
  fleetPanel_ = FleetCtrl{};
  parent_ = nullptr;
  root_ = objects_ = backLayer1_ = backLayer2_ = cloudLayer_ = controls_ = nullptr;
  nameLabel_ = helpLabel_ = nullptr;
}

void SolarNode::AttachGraph(SolarGraph* graph) {
  if (!graph) return;
  // Attaching a drawing again adds no second entry but still refreshes its pointers.
  if (std::find(graphs_.begin(), graphs_.end(), graph) == graphs_.end()) graphs_.push_back(graph);
  graph->SetPanels(&sidePanel_, &fleetPanel_);
  graph->SetNodes(root_, objects_, nameLabel_, helpLabel_, controls_, backLayer1_, backLayer2_, cloudLayer_);
}
