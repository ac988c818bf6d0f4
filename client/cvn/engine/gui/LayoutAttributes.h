// Checks of layout-file elements: every required attribute present, or the error box
// that names the first missing one.
#pragma once

#include <initializer_list>
#include <string_view>

class TiXmlElement;

namespace Vorn {

// True when the element carries every listed attribute. Otherwise the "GUI XML File
// Error" box names the first missing attribute (context + element tag + texts of
// "XMLAttrError_1"/"XMLAttrError_2") and the result is false. A null element gives false
// without a box.
bool RequireLayoutAttributes(const TiXmlElement* element, std::u16string_view context,
                             std::initializer_list<const char*> names);

}  // namespace Vorn
