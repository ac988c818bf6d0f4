// The galaxy map's access panel.
#include "client/cvn/game/maps/FormAccessCtrl.h"

#include <iterator>

#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/LayoutLoader.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/game/maps/FormWarpList.h"
#include "client/cvn/game/session/Game.h"
#include "client/cvn/game/session/GameNet.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/net/records/RecordText.h"
#include "include/common/CommandCodes.h"

namespace {

// Lets the player choose which rank a star system asks for. Build loads the panel, titles one
// button per rank and registers their clicks; it must come first, as ShowSystem does nothing
// before it. ShowSystem fills the panel and remembers the system's index, and a click sends that
// index with the button's rank, hides the panel and brings the warp list back.
std::u16string Num(int64_t n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

Vorn::GUILabel* LabelIn(Vorn::SceneNode* parent, const std::u16string& name) {
  // A null parent, a missing child and a node of another type all give null.
  return dynamic_cast<Vorn::GUILabel*>(parent ? parent->FindChild(name) : nullptr);
}

}  // namespace

FormAccessCtrl::FormAccessCtrl(Game* game, FormWarpList& warpList) : game_(game), warpList_(warpList) {}

FormAccessCtrl::~FormAccessCtrl() = default;

void FormAccessCtrl::Build(Vorn::SceneNode* parent) {
  if (built_ || !parent) return;
  // Set before the layout is loaded, so a failed load is not tried again. The code below copes
  // with a null panel.
  built_ = true;
  if (ClientApp* app = GetApp()) Vorn::LoadLayoutFile(parent, app->Engine().SkinFolder() + u"AccessCtrl.xml");
  panel_ = parent->FindChild(u"AccessCtrl");
  name_ = LabelIn(panel_, u"labAccessName");
  access_ = LabelIn(panel_, u"labAccess");
  Vorn::EventManager& events = Vorn::GetEventManager();
  for (int32_t k = 0; k < kRanks; ++k) {
    // The number in the button's name is the rank itself, so button 0 sets rank 0. OnEvent builds
    // the same names to recognise the clicks.
    const std::u16string button = u"btAccess" + Num(k);
    if (Vorn::GUILabel* title = LabelIn(panel_ ? panel_->FindChild(button) : nullptr, u"labbtacc"))
      title->SetText(RankTitle(k));
    // The click is registered even when the layout has no such button or title label.
    events.Register(button + u" Click", this);
  }
  if (panel_) panel_->SetVisible(false);
}

void FormAccessCtrl::Show(bool shown) {
  // Visibility is all that changes here; the texts and the remembered system stay.
  if (built_ && panel_) panel_->SetVisible(shown);
}

bool FormAccessCtrl::IsVisible() const {
  return panel_ && panel_->IsVisible();
}

void FormAccessCtrl::ShowSystem(const StarSystemRecord& system) {
  if (!built_) return;
  if (name_) name_->SetText(records::FieldText(system.name));
  if (access_)
    access_->SetText(Vorn::GetLanguageTable().GetText(u"NATION_ACTITLE") + RankTitle(system.minimumRank));
  if (panel_) panel_->SetVisible(true);
  // Kept for OnEvent, since the click event names a button but no system.
  systemIndex_ = system.index;
}

int32_t FormAccessCtrl::OnEvent(const std::u16string& name, const std::u16string&) {
  for (int32_t k = 0; k < kRanks; ++k) {
    if (name != u"btAccess" + Num(k) + u" Click") continue;
    // The message holds two 32-bit numbers, the system's index and then the rank. Button 2 for
    // system 17 sends 17 and 2, eight bytes in all.
    const int32_t body[2] = {systemIndex_, k};
    SendGameMessage(cmd::kGalaxyAccess, body, sizeof body);
    // The panel closes at once, without waiting for an answer to the message.
    if (panel_) panel_->SetVisible(false);
    warpList_.Show(true);
    break;
  }
  return Vorn::kEventContinue;
}

std::u16string FormAccessCtrl::RankTitle(int32_t rank) const {
  // A rank outside the title array, or a missing game, gives an empty title. This guards the array
  // access for minimumRank, which comes from a record.
  if (!game_ || rank < 0 || rank >= int32_t(std::size(game_->OwnNation().rankTitles))) return {};
  return records::FieldText(game_->OwnNation().rankTitles[rank]);
}
