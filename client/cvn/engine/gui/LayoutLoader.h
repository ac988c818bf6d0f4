// The XML layout loader: builds a screen's controls from a layout document (root "UI";
// controls Plane, Button, Label, ScrollBar, List, EditBox, Optional, Form with their
// property elements, nested through SubLayers, fragments pulled in by Include), adds
// each to its parent under its name, applies its properties, posts "<name> Load"
// (queued) and places it by its left/top/align attributes. Screens then find their
// controls by name.
//
// Errors are shown as the loader's boxes ("UI Error", "GUI XML File Error") and red log
// lines, and also reach the problem sink of LayoutAttributes.h, so a data check can
// list them. A hostile document ends with the loader's error: text and fragments are
// bounded in size and nesting, and a load expands at most kMaxLayoutIncludes fragments.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TiXmlElement;

namespace Vorn {

class GUIBase;
class GUILabel;
class GUIPlane;
class SceneNode;

inline constexpr int kMaxLayoutIncludes = 256;

// Reads the file through the package and loads its bytes under its name. False when
// the file cannot be read (nothing built).
bool LoadLayoutFile(SceneNode* parent, const std::u16string& file);
// With a parent: replaces every "<COUNT>" by the next value of the layout load counter.
// Parses, finds the first top-level "UI" element and builds its controls under the
// parent. False, after the "UI Error" box, when the text does not parse or has no "UI"
// element; a missing parent builds nothing.
bool LoadLayoutText(SceneNode* parent, const std::u16string& layoutName, std::string_view text);
// Builds the control elements among the children of element under the parent.
void WalkLayoutElements(SceneNode* parent, TiXmlElement* element, const std::u16string& layoutName);
// The layout load counter: how many loads under a parent the process has made.
int32_t GetLayoutLoadCounter();

// The readers of one control element; each does nothing without a control or element.
// The widgets' readers (scroll bar, list, edit box, option, form) live with them.
void ReadPlaneProperties(GUIPlane* control, TiXmlElement* element, const std::u16string& layoutName);
void ReadLayoutImage(GUIPlane* control, TiXmlElement* image, const std::u16string& layoutName);
void ReadLayoutEvents(GUIPlane* control, TiXmlElement* events, const std::u16string& layoutName);
void ReadLabelProperties(GUILabel* control, TiXmlElement* element, const std::u16string& layoutName);
// Inserts copies of a fragment's children directly after the Include element, with
// "$this.name", "$this.width" and "$this.height" replaced for the control.
void IncludeLayoutFragment(SceneNode* control, TiXmlElement* include, const std::u16string& layoutName);
// Places the control by left and top (both present) with the anchor named by align.
void ApplyLayoutAlignment(GUIBase* control, TiXmlElement* element, const std::u16string& layoutName);

// The text with its first "LNG(key)" replaced by the language text of the key.
std::u16string ExpandLanguageReference(std::u16string text);
// The anchor of an align keyword ("lefttop" 0 ... "screen" 5; anything else 0).
int32_t LayoutAnchor(std::string_view align);

}  // namespace Vorn
