// The display record of the scene and the result check.
#include "client/cvn/engine/scene/SceneDisplay.h"

#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/StringUtil.h"

namespace Vorn {

// Keeps one display record for the whole process, built on first use, and turns a failing graphics
// result into a log line and an error box.
SceneDisplay& GetSceneDisplay() {
  static SceneDisplay display;
  return display;
}

bool SceneCheckResult(int32_t result, std::u16string_view context) {
  if (!plat::gfx::failed(result)) return false;
  std::u16string name = NarrowToWide(plat::gfx::resultName(result));
  GetHtmlLog().ErrorText(u"<li>" + std::u16string(context) + u" " + name);
  // The lookup key joins context and result name without the space that the log line has.
  ShowErrorBox(GetLanguageTable().GetText(std::u16string(context) + name), u"ERROR");
  return true;
}

}  // namespace Vorn
