// Checks of layout-file elements.
#include "client/cvn/engine/gui/LayoutAttributes.h"

#include <tinyxml.h>

#include <string>

#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/StringUtil.h"

namespace Vorn {

bool RequireLayoutAttributes(const TiXmlElement* element, std::u16string_view context,
                             std::initializer_list<const char*> names) {
  if (!element) return false;
  // The check ends at the first absent name, so one call shows at most one box.
  for (const char* name : names) {
    // An attribute that is present but empty passes.
    if (element->Attribute(name)) continue;
    std::u16string text(context);
    // The context is joined without a gap, so callers end it with a space: "a.xml " and Plane give
    // "a.xml Plane".
    text += AnsiToWide(element->Value());
    text += u" ";
    text += GetLanguageTable().GetText(u"XMLAttrError_1");
    text += u" '";
    text += AnsiToWide(name);
    text += u"' ";
    text += GetLanguageTable().GetText(u"XMLAttrError_2");
    ShowErrorBox(text, u"GUI XML File Error");
    return false;
  }
  return true;
}

}  // namespace Vorn
