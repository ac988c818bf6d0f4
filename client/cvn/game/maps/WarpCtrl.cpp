// The galaxy map's warp panel.
#include "client/cvn/game/maps/WarpCtrl.h"

#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/LayoutLoader.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/session/GameHelpers.h"
#include "client/cvn/game/shell/ClientApp.h"

namespace {

// Loads the warp panel from a skin layout, keeps pointers to its parts and fills them with the
// cost, the amount carried and the time of a warp. Build runs once and looks the parts up by name;
// SetInfo then rewrites texts, colours and buttons on each call and shows the panel. A part not
// found in the layout stays null and is skipped, so the rest of the panel still works.
Vorn::GUILabel* LabelIn(Vorn::SceneNode* parent, const char16_t* name) {
  return dynamic_cast<Vorn::GUILabel*>(parent ? parent->FindChild(name) : nullptr);
}

// Puts a figure's icon and its text after its title on the title's line.
void PlaceAfterTitle(Vorn::SceneNode* panel, const char16_t* title, const char16_t* icon,
                     const char16_t* figure) {
  Vorn::SceneNode* t = panel->FindChild(title);
  if (!t) return;
  const int32_t width = int32_t(t->GetWidth());
  // Both x positions come from the title's measured width: a title 60 wide puts the icon at 63 and
  // the figure at 85.
  if (Vorn::SceneNode* i = panel->FindChild(icon)) i->SetPositionInt(width + 3, t->GetY() - 2, 0);
  if (Vorn::SceneNode* f = panel->FindChild(figure)) f->SetPositionInt(width + 25, f->GetY(), 0);
}

}  // namespace

void WarpCtrl::Build(Vorn::SceneNode* parent) {
  if (built_ || !parent) return;
  // Set before the layout is loaded, so a panel that was not found is not looked for again by a
  // later call.
  built_ = true;
  if (ClientApp* app = GetApp()) Vorn::LoadLayoutFile(parent, app->Engine().SkinFolder() + u"WarpCtrl.xml");
  panel_ = parent->FindChild(u"WarpCtrl");
  if (!panel_) return;
  help_ = LabelIn(panel_, u"labWarpHelp");
  cost_ = LabelIn(panel_, u"labWarpbHe");
  carried_ = LabelIn(panel_, u"labWarpbNowHe");
  time_ = LabelIn(panel_, u"labWarpTime");
  ok_ = panel_->FindChild(u"btWarpOK");
  okText_ = LabelIn(ok_, u"labbtok");
  loot_ = panel_->FindChild(u"btWarpLoot");
  PlaceAfterTitle(panel_, u"labWarpHeTitle", u"WarpHeIcon", u"labWarpbHe");
  PlaceAfterTitle(panel_, u"labWarpNowHeTitle", u"WarpNowHeIcon", u"labWarpbNowHe");
  panel_->SetVisible(false);
}

void WarpCtrl::Show(bool shown) {
  if (panel_) panel_->SetVisible(shown);
}

bool WarpCtrl::IsVisible() const {
  return panel_ && panel_->IsVisible();
}

void WarpCtrl::ShowOkButton() {
  if (ok_) ok_->SetVisible(true);
}

void WarpCtrl::SetInfo(bool newbie, int64_t cost, int64_t carried, int64_t seconds, int32_t owner,
                       bool showOk) {
  if (!panel_) return;
  Vorn::LanguageTable& lng = Vorn::GetLanguageTable();
  // The panel is reused, so the default button text is restored before a branch below may replace
  // it.
  if (okText_) okText_->SetText(lng.GetText(u"FLEET_BT_WARPO"));
  if (loot_) loot_->SetVisible(false);
  if (help_) {
    // Tested before the owner: a newbie gets this help in an owned system too, and the button
    // keeps its default text.
    if (newbie) {
      help_->SetText(lng.GetText(u"FLEET_HOWWARP2"));
    } else if (owner != 0) {
      // A warp into another nation's system.
      help_->SetText(lng.GetText(u"FLEET_HOWWARP3"));
      if (okText_) okText_->SetText(lng.GetText(u"FLEET_BT_WARPA"));
    } else {
      help_->SetText(lng.GetText(u"FLEET_HOWWARP1"));
    }
  }
  if (carried_) carried_->SetText(Vorn::FormatThousands64(carried));
  if (cost_) {
    // Equal amounts are enough: with a cost of 1000, carrying 999 shows red and 1000 green. Both
    // branches set the colour, as the label may still have the one from the last call.
    if (carried < cost) {
      // Too little: shown, but the server decides.
      cost_->SetColor(255, 0, 0);
      cost_->SetText(Vorn::FormatThousands64(cost) + u" " + lng.GetText(u"FLEET_HE3NOENG"));
    } else {
      cost_->SetColor(0, 255, 0);
      cost_->SetText(Vorn::FormatThousands64(cost));
    }
  }
  // Follows the caller's flag alone, even when the amount carried does not cover the cost.
  if (ok_) ok_->SetVisible(showOk);
  if (time_)
    time_->SetText(lng.GetText(u"FLEET_WARPCOST") + lng.GetText(u"COMM_LAB_COLON") + u" " +
                   FormatTimeLeft(seconds));
  panel_->SetVisible(true);
}
