// The ship design screen: the design cost and the way into the wizard.
#include "client/cvn/game/fleet/FormDesign.h"

#include "client/cvn/engine/gui/GUI_CommonDialog.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/fleet/DesignRules.h"
#include "client/cvn/game/session/Game.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "platform/text/Numbers.h"

namespace {

constexpr std::u16string_view kSelectRow = u"Select DesignList item";

}  // namespace

int32_t DesignCost() {
  return DesignCost(GetApp()->Player().researchIncome);
}

int32_t DesignCost(int32_t researchIncome) {
  const float product = float(researchIncome) * 0.4f;
  const int32_t cost = int32_t(product);
  return cost < 1 ? 1 : cost;
}

FormDesign::FormDesign() {
  Vorn::EventManager& events = Vorn::GetEventManager();
  for (const char16_t* name : {u"BtDesign1Close Click", u"BtDesign2Close Click", u"Show Design",
                               u"BtDesignCreate Click", u"BtDesignModify Click"})
    events.Register(name, this);
  // The rows of the design list, one per design slot at most.
  for (int32_t n = 0; n < kDesignSlots; ++n)
    events.Register(std::u16string(kSelectRow) + Vorn::IntToWString(n), this);
}

FormDesign::~FormDesign() = default;

void FormDesign::Show(int32_t row) {
  row_ = row < 0 ? -1 : row;
  pending_ = false;
  SetShown(true);
  wizard_.Hide();
}

void FormDesign::Hide() {
  SetShown(false);
  wizard_.Hide();
}

uint32_t FormDesign::DesignOfRow(int32_t row) {
  if (row < 0) return 0;
  int32_t n = 0;
  for (uint32_t id : GetApp()->Player().designSlots) {
    if (id == 0) continue;
    if (n++ == row) return id;
  }
  return 0;
}

void FormDesign::CheckResearchPoints() {
  ClientApp* app = GetApp();
  const int32_t cost = DesignCost();
  if (app->Player().researchPoints >= cost) return;
  std::u16string text = Vorn::GetLanguageTable().GetText(u"NWDE_WN_RESNEN");
  Vorn::ReplaceString(text, u"%rp", Vorn::IntToWString(cost), 0);
  Vorn::GUI_CommonDialog::ShowMessageBox(app->InterfaceRoot(), app->Engine().SkinFolder() + u"Common.xml",
                                         text, u"");
}

int32_t FormDesign::OnEvent(const std::u16string& name, const std::u16string&) {
  if (name == u"BtDesign1Close Click" || name == u"BtDesign2Close Click") {
    Show(-1);
  } else if (name == u"Show Design") {
    pending_ = true;
  } else if (name.starts_with(kSelectRow)) {
    row_ = plat::wtoi(name.substr(kSelectRow.size()));
  } else if (!IsVisible()) {
    return 0;
  } else if (name == u"BtDesignCreate Click") {
    CheckResearchPoints();
    Hide();
    wizard_.Show(nullptr);
  } else if (name == u"BtDesignModify Click") {
    const uint32_t id = DesignOfRow(row_);
    if (id == 0) return 0;
    Game* game = GetGame();
    if (!game) return 0;
    CheckResearchPoints();
    Hide();
    wizard_.Show(&game->Designs().Get(int32_t(id)));
  }
  return 0;
}
