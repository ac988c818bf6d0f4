// The XML layout loader.
#include "client/cvn/engine/gui/LayoutLoader.h"

#include <tinyxml.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/gui/GUIButton.h"
#include "client/cvn/engine/gui/GUIEditBox.h"
#include "client/cvn/engine/gui/GUIForm.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUIList.h"
#include "client/cvn/engine/gui/GUIOptional.h"
#include "client/cvn/engine/gui/GUIPlane.h"
#include "client/cvn/engine/gui/GUIScrollBar.h"
#include "client/cvn/engine/package/zPak.h"
#include "client/cvn/engine/util/FileUtil.h"
#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/engine/xml/LayoutAttributes.h"

namespace Vorn {

namespace {

// The layer key a label receives when its penetr attribute is 0.
constexpr uint8_t kMouseLayerKey = 254;

// Handed out by reference so that LoadLayoutText can raise it in place. It starts at 0 and is
// raised before use, so the first load gets number 1.
int32_t& LoadCounter() {
  static int32_t counter = 0;
  return counter;
}

// What one load may still spend on fragments. Every include copies elements into the
// document, so an include of itself or a ring of includes would grow it without end.
struct IncludeBudget {
  // Fragments that passed the limit check, including those that then failed to parse.
  int includes = 0;
  // Fragment sizes summed after placeholder replacement, so the sum can end above kMaxXmlBytes.
  size_t bytes = 0;
};
// Null while no load is active. The reference lets BudgetScope swap the pointer. It is one
// unlocked pointer for the whole process, so loading has to stay on one thread.
IncludeBudget*& ActiveBudget() {
  static IncludeBudget* budget = nullptr;
  return budget;
}
// Scopes nest like a stack: each saves the budget it displaces and puts it back at its end, so
// they must end in reverse order. Copying is deleted because the active pointer refers to own_
// inside this very object, and a copy's destructor would restore the pointer a second time.
class BudgetScope {
 public:
  BudgetScope() : saved_(ActiveBudget()) { ActiveBudget() = &own_; }
  // A scope only when no load is active: the readers are public entry points too.
  static std::unique_ptr<BudgetScope> Ensure() {
    // A null result means an outer budget goes on being spent. Callers keep the result in a named
    // local, since a dropped temporary would end its scope at once.
    return ActiveBudget() ? nullptr : std::make_unique<BudgetScope>();
  }
  ~BudgetScope() { ActiveBudget() = saved_; }
  BudgetScope(const BudgetScope&) = delete;
  BudgetScope& operator=(const BudgetScope&) = delete;

 private:
  IncludeBudget own_;
  IncludeBudget* saved_;
};

// The trailing space is needed because RequireLayoutAttributes puts the element tag straight after
// the context.
std::u16string Context(const std::u16string& layoutName) {
  return layoutName + u" ";
}

// The view owns nothing: the buffer must outlive it and stay unchanged meanwhile.
std::string_view Bytes(const ByteBuffer& buffer) {
  return std::string_view(reinterpret_cast<const char*>(buffer.data()), buffer.size());
}

// Replaces every occurrence in one pass; false (text unchanged) when the result would
// pass the limit.
bool ReplaceAll(std::string& text, std::string_view from, std::string_view to, size_t limit) {
  // Counting first lets the limit be tested before anything is built. The search text must not be
  // empty, or the search would find the same place forever.
  size_t count = 0;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + from.size())) ++count;
  if (count == 0) return true;
  // Dividing the room left, instead of multiplying the growth, avoids overflow. With a limit of
  // 100, a text of 90 and a growth of 5 each, two matches pass (5 is not above 10 / 2) and three
  // are refused (5 is above 10 / 3 = 3). The min makes the room 0 for a text already over the
  // limit. A replacement that is no longer than the original is not limited.
  if (to.size() > from.size() && (to.size() - from.size()) > (limit - std::min(limit, text.size())) / count)
    return false;
  std::string out;
  // An upper bound, as the bytes taken out are not subtracted, so the appends below need no
  // further allocation.
  out.reserve(text.size() + count * to.size());
  size_t start = 0;
  // The search runs over the old text and resumes behind the match, so an inserted value that
  // contains the placeholder is not expanded again.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
    out.append(text, start, at - start);
    out.append(to);
    start = at + from.size();
  }
  out.append(text, start);
  text = std::move(out);
  return true;
}

// For a layout that cannot be used at all: the problem is both logged and shown in a box. There is
// no element to point at, hence the null.
void LoadError(const std::u16string& layoutName) {
  const std::u16string text = layoutName + GetLanguageTable().GetText(u"UIXMLLoadError");
  ReportLayoutProblem(layoutName, nullptr, text);
  ShowErrorBox(text, u"UI Error");
}

// For a failed include: it is logged without a call to ShowErrorBox, and the rest of the layout
// goes on loading.
void RedLine(const std::u16string& layoutName, const TiXmlNode* element, const std::u16string& text) {
  ReportLayoutProblem(layoutName, element, text);
  GetHtmlLog().ErrorText(text);
}

// Counts the node itself and its element ancestors, and ends at the document, which is not an
// element. An Include in a Plane directly under UI gives 3; null gives 0.
int ElementDepth(const TiXmlNode* node) {
  int depth = 0;
  for (const TiXmlNode* n = node; n && n->ToElement(); n = n->Parent()) ++depth;
  return depth;
}

// ---- control kinds -------------------------------------------------------------------

using MakeControl = GUIBase* (*)(TiXmlElement* element, const std::u16string& layoutName);
using ReadControl = void (*)(GUIBase* control, TiXmlElement* element, const std::u16string& layoutName);

// One row per control tag. The make and read of a row must agree on the class, because read casts
// the pointer without a check. A new control needs only a new row here.
struct ControlKind {
  const char* tag;
  // Makes BuildControl demand "itemxml" besides "name", before make uses it.
  bool needsItemTemplate;
  MakeControl make;
  ReadControl read;
};

// The parameters are unused but needed to match MakeControl.
template <class T>
GUIBase* Make(TiXmlElement*, const std::u16string&) {
  return new T();
}
// A list is made with its item template, named relative to the layout's folder.
GUIBase* MakeList(TiXmlElement* element, const std::u16string& layoutName) {
  return new GUIList(GetFolder(layoutName) + WideAttribute(element, "itemxml"));
}

void ReadPlane(GUIBase* control, TiXmlElement* element, const std::u16string& layoutName) {
  ReadPlaneProperties(static_cast<GUIPlane*>(control), element, layoutName);
}
// Labels do not pass through ReadPlaneProperties, so Image, Events, Tips and AutoClose children
// have no effect on them.
void ReadLabel(GUIBase* control, TiXmlElement* element, const std::u16string& layoutName) {
  ReadLabelProperties(static_cast<GUILabel*>(control), element, layoutName);
}
// The widgets: the plane's properties, then their own.
template <class T, void (*ReadOwn)(T*, TiXmlElement*, const std::u16string&)>
void ReadWidget(GUIBase* control, TiXmlElement* element, const std::u16string& layoutName) {
  // The plane pass runs first and inserts the copies of Include fragments, so the widget's own
  // reader already finds them among the children.
  ReadPlaneProperties(static_cast<GUIPlane*>(control), element, layoutName);
  ReadOwn(static_cast<T*>(control), element, layoutName);
}

// In the order the tags are compared.
const ControlKind kControlKinds[] = {
    {"Plane", false, Make<GUIPlane>, ReadPlane},
    {"Button", false, Make<GUIButton>, ReadPlane},
    {"Label", false, Make<GUILabel>, ReadLabel},
    {"ScrollBar", false, Make<GUIScrollBar>, ReadWidget<GUIScrollBar, ReadScrollBarProperties>},
    {"List", true, MakeList, ReadWidget<GUIList, ReadListProperties>},
    {"EditBox", false, Make<GUIEditBox>, ReadWidget<GUIEditBox, ReadEditBoxProperties>},
    {"Optional", false, Make<GUIOptional>, ReadWidget<GUIOptional, ReadOptionalProperties>},
    {"Form", false, Make<GUIForm>, ReadWidget<GUIForm, ReadFormProperties>},
};

// The match is exact and case-sensitive. Null marks an element that is not a control, which the
// walk skips.
const ControlKind* FindKind(const char* tag) {
  for (const ControlKind& k : kControlKinds)
    if (std::string_view(tag) == k.tag) return &k;
  return nullptr;
}

// Builds one control element; false when its required attributes are missing (the
// walk of this level then ends).
bool BuildControl(SceneNode* parent, TiXmlElement* element, const ControlKind& kind,
                  const std::u16string& layoutName) {
  const bool complete = kind.needsItemTemplate
                            ? RequireLayoutAttributes(element, Context(layoutName), {"name", "itemxml"})
                            : RequireLayoutAttributes(element, Context(layoutName), {"name"});
  // The box has already been shown. Controls built earlier on this level stay.
  if (!complete) return false;
  const std::u16string name = WideAttribute(element, "name");
  GUIBase* control = kind.make(element, layoutName);
  if (!AddNamedControl(*parent, name, control)) {
    ReportLayoutProblem(layoutName, element, u"该界面控件名已经存在：" + name);
    // A taken name costs just this control, with its properties and SubLayers; true lets the walk
    // go on with the siblings.
    return true;
  }
  // Must come before the SubLayers loop: reading expands the Include children, and a SubLayers
  // element brought in by a fragment is then found below.
  kind.read(control, element, layoutName);
  // The recursion: children of every SubLayers element are built with this control as their
  // parent. If one of these walks stops early, the next SubLayers is still walked.
  for (TiXmlElement* sub = element->FirstChildElement("SubLayers"); sub;
       sub = sub->NextSiblingElement("SubLayers"))
    WalkLayoutElements(control, sub, layoutName);
  // A control named Menu posts "Menu Load", after its own children have been built and have posted
  // theirs.
  GetEventManager().Post(name + u" Load", {}, false);
  // Comes after the reader, so left and top on the element are applied later than the position a
  // label took from its RECT.
  ApplyLayoutAlignment(control, element, layoutName);
  return true;
}

}  // namespace

// ---- loading ---------------------------------------------------------------------------

int32_t GetLayoutLoadCounter() {
  // The number of the latest load that had a parent, or 0 before the first. During a load this is
  // the value that replaced <COUNT>.
  return LoadCounter();
}

bool LoadLayoutFile(SceneNode* parent, const std::u16string& file) {
  ByteBuffer bytes;
  // A file the package cannot deliver gives false without a message from here, whereas a bad
  // layout is reported by LoadLayoutText.
  if (!GetzPak().GetFileAsStreamW(file, bytes)) return false;
  return LoadLayoutText(parent, file, Bytes(bytes));
}

bool LoadLayoutText(SceneNode* parent, const std::u16string& layoutName, std::string_view input) {
  // Copies at most one byte more than the limit, however large the input is.
  std::string text(input.substr(0, std::min(input.size(), kMaxXmlBytes + 1)));
  if (parent) {
    // A null parent asks for a check only: the text is parsed and must have a UI element, but
    // nothing is built and no number is used. With a parent the number is taken before parsing, so
    // a failed load uses one too. In load 3, the name "Box<COUNT>" becomes "Box3", which keeps
    // names apart when a layout is loaded repeatedly.
    const int32_t count = ++LoadCounter();
    if (!ReplaceAll(text, "<COUNT>", std::to_string(count), kMaxXmlBytes)) text.resize(kMaxXmlBytes + 1);
  }
  TiXmlDocument doc;
  // Stays null both when parsing fails and when the top element is missing, so one branch reports
  // both.
  TiXmlElement* ui = nullptr;
  if (ParseXmlText(doc, text) == XmlParseResult::kOk) ui = doc.FirstChildElement("UI");
  if (!ui) {
    LoadError(layoutName);
    return false;
  }
  if (!parent) return true;
  // Made unconditionally, unlike in the readers: a load started inside another gets its own
  // allowance, and the outer one resumes afterwards.
  BudgetScope budget;
  WalkLayoutElements(parent, ui, layoutName);
  // True means that the layout was parsed and walked. Elements rejected on the way were reported
  // one by one and do not change the result.
  return true;
}

void WalkLayoutElements(SceneNode* parent, TiXmlElement* element, const std::u16string& layoutName) {
  if (!parent || !element) return;
  const auto budget = BudgetScope::Ensure();
  for (TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    const ControlKind* kind = FindKind(child->Value());
    if (!kind) continue;  // SubLayers and Include among them
    // Ends this level only; nothing is returned, so the callers carry on.
    if (!BuildControl(parent, child, *kind, layoutName)) return;
  }
}

void ApplyLayoutAlignment(GUIBase* control, TiXmlElement* element, const std::u16string& layoutName) {
  if (!control || !element) return;
  const char* left = element->Attribute("left");
  const char* top = element->Attribute("top");
  // Without both attributes the control keeps its position and no error is raised. With both,
  // "align" becomes mandatory.
  if (!left || !top) return;
  if (!RequireLayoutAttributes(element, Context(layoutName), {"align"})) return;
  // left and top are handed over as text, not as numbers. The check above also guards the
  // conversion of align, since a string_view must not be built from null.
  control->SetPositionExpr(left, top, LayoutAnchor(element->Attribute("align")));
}

// The position in the list is the anchor code, so "center" gives 2 and "screen" gives 5;
// reordering the words would change every anchor. An unknown word falls back to the top left.
int32_t LayoutAnchor(std::string_view align) {
  static constexpr std::string_view kWords[] = {"lefttop",  "leftbottom",  "center",
                                                "righttop", "rightbottom", "screen"};
  for (int32_t i = 0; i < 6; ++i)
    if (align == kWords[i]) return i;
  return kAnchorTopLeft;
}

// Replaces the first LNG(key) only. In "Pay LNG(Gold) now" open is 4 and close is 12, so the key
// is the 4 characters from 8, "Gold", and 9 characters from 4 are replaced. A reference without
// its closing bracket leaves the text as it is.
std::u16string ExpandLanguageReference(std::u16string text) {
  const size_t open = text.find(u"LNG(");
  if (open == std::u16string::npos) return text;
  const size_t close = text.find(u')', open + 4);
  if (close == std::u16string::npos) return text;
  const std::u16string key = text.substr(open + 4, close - open - 4);
  text.replace(open, close + 1 - open, GetLanguageTable().GetText(key));
  return text;
}

// ---- planes ----------------------------------------------------------------------------

void ReadPlaneProperties(GUIPlane* control, TiXmlElement* element, const std::u16string& layoutName) {
  if (!control || !element) return;
  const auto budget = BudgetScope::Ensure();
  const int32_t penetrate = IntAttribute(element, "penetr", 0);
  // Reading the next sibling after each element meets the copies an Include inserted.
  for (TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    const std::string_view tag = child->Value();
    if (tag == "Image") {
      ReadLayoutImage(control, child, layoutName);
    } else if (tag == "Events") {
      ReadLayoutEvents(control, child, layoutName);
    } else if (tag == "Include") {
      IncludeLayoutFragment(control, child, layoutName);
    } else if (tag == "Visible") {
      control->SetVisible(IntAttribute(child, "value") != 0);
    } else if (tag == "Tips") {
      // Every Tips element carries a value; one without is ignored.
      if (const char* value = child->Attribute("value"))
        control->SetTips(ExpandLanguageReference(Utf8ToWide(value)), GetFolder(layoutName));
    } else if (tag == "AutoClose") {
      // Closing is wired twice, to the button and to the key: DefaultButton="Ok" makes both "Ok
      // Click" and "Enter Key Down" run UnloadMe. The cancel button is paired with Esc in the same
      // way.
      if (const char* b = child->Attribute("DefaultButton")) {
        control->AddEventAction(NarrowToWide(b) + u" Click", u"UnloadMe");
        control->AddEventAction(u"Enter Key Down", u"UnloadMe");
      }
      if (const char* c = child->Attribute("CancelButton")) {
        control->AddEventAction(NarrowToWide(c) + u" Click", u"UnloadMe");
        control->AddEventAction(u"Esc Key Down", u"UnloadMe");
      }
    }
  }
  // A plane takes the mouse unless penetr is set to something other than 0. Labels work the other
  // way round and need an explicit 0.
  if (penetrate == 0) control->EnableMouse(true);
}

void ReadLayoutImage(GUIPlane* control, TiXmlElement* image, const std::u16string& layoutName) {
  if (!control || !image) return;
  if (!RequireLayoutAttributes(image, Context(layoutName), {"img"})) return;
  std::u16string file = WideAttribute(image, "img");
  if (file.empty()) return;
  // A leading backslash marks a path that is used as written; other paths are relative to the
  // layout's folder.
  if (file[0] != u'\\') file = GetFolder(layoutName) + file;

  int32_t left = 0, top = 0, right = 0, bottom = 0, maxWidth = 0, maxHeight = 0;
  int32_t r = 255, g = 255, b = 255, a = 0;
  float depth = 0.5f, rotation = 0;
  int32_t columns = 0, rows = 0;
  std::u16string play;
  int32_t loops = 0;
  bool visible = true;
  int32_t filter = 0, mip = 0;
  // The settings are collected first and applied after the loop, so the order of the child
  // elements does not matter. Of a repeated tag, the later one counts.
  for (TiXmlElement* c = image->FirstChildElement(); c; c = c->NextSiblingElement()) {
    const std::string_view tag = c->Value();
    if (tag == "RECT") {
      left = IntAttribute(c, "left"), top = IntAttribute(c, "top");
      right = IntAttribute(c, "right"), bottom = IntAttribute(c, "bottom");
      maxWidth = IntAttribute(c, "maxwidth"), maxHeight = IntAttribute(c, "maxheight");
    } else if (tag == "Color") {
      r = IntAttribute(c, "r", 255), g = IntAttribute(c, "g", 255), b = IntAttribute(c, "b", 255);
      a = IntAttribute(c, "a", 0);
    } else if (tag == "ZOrder") {
      depth = float(RealAttribute(c, "z", 0.5));
    } else if (tag == "Rota") {
      rotation = float(RealAttribute(c, "r", 0.0));
    } else if (tag == "Anim") {
      columns = IntAttribute(c, "horiz"), rows = IntAttribute(c, "vert");
    } else if (tag == "Play") {
      // Every Play element carries a name; one without plays nothing.
      play = WideAttribute(c, "name");
      loops = IntAttribute(c, "count");
    } else if (tag == "Visible") {
      visible = IntAttribute(c, "value") != 0;
    } else if (tag == "Filter") {
      filter = IntAttribute(c, "value"), mip = IntAttribute(c, "mip");
    }
  }
  // An Anim with both counts positive selects the grid form, which ignores the RECT edges and mip.
  // Otherwise the image is set by its rectangle.
  if (columns > 0 && rows > 0)
    control->SetImage(file, uint32_t(columns), uint32_t(rows), visible);
  else
    control->SetImageRect(file, left, right, top, bottom, visible, mip != 0);
  // Has to be read after the image is set, since the calls below address that image by the last
  // index.
  const int32_t last = control->SpriteCount() - 1;
  if (maxWidth != 0 && maxHeight != 0) {
    control->SetImageSize(last, maxWidth, maxHeight);
    control->SetImageUV(last, 0, 0);
    control->SetWidth(control->GetWidth());
    control->SetHeight(control->GetHeight());
  }
  if (filter > 0) control->SetTextureFilter(uint32_t(filter), uint32_t(filter), 1);
  // A component above 255 leaves the colour untouched.
  if (r <= 255 && g <= 255 && b <= 255) control->SetImageColor(last, r, g, b);
  // The small tolerance treats a rotation of practically zero as none, which skips the call for
  // the default.
  if (rotation < -0.00001f || rotation > 0.00001f) control->SetImageRotation(last, rotation);
  if (a > 0) control->SetImageTransparency(last, a);
  if (!play.empty()) control->PlayAnimation(play, loops);
  // Depth belongs to the control and not to one image, so with several images the last one
  // decides, and one without ZOrder brings back 0.5.
  control->SetDepth(depth);
}

void ReadLayoutEvents(GUIPlane* control, TiXmlElement* events, const std::u16string&) {
  if (!control || !events) return;
  for (TiXmlElement* c = events->FirstChildElement(); c; c = c->NextSiblingElement()) {
    // The child's tag is not looked at; any element with both attributes counts. A faulty one
    // raises the box and is skipped, while the others are still registered.
    if (!RequireLayoutAttributes(c, u"Some GUI Plant ", {"act", "event"})) continue;
    const std::u16string event = WideAttribute(c, "event");
    if (!event.empty()) control->AddEventAction(event, WideAttribute(c, "act"));
  }
}

void IncludeLayoutFragment(SceneNode* control, TiXmlElement* include, const std::u16string& layoutName) {
  if (!control || !include) return;
  if (!RequireLayoutAttributes(include, Context(layoutName), {"file"})) return;
  ByteBuffer bytes;
  // A fragment missing from the package is passed over silently and costs no budget.
  if (!GetzPak().GetFileAsStream(WideToNarrow(GetFolder(layoutName)) + include->Attribute("file"), bytes))
    return;

  // Must precede the next line, which dereferences the active budget: with no load running there
  // would be none.
  const auto scope = BudgetScope::Ensure();
  IncludeBudget& budget = *ActiveBudget();
  const std::u16string failed = layoutName + u" Include XMLError";
  const std::string_view raw = Bytes(bytes);
  // The min keeps the subtraction from wrapping once the bytes spent have passed the limit; the
  // room is then 0 and any non-empty fragment is refused.
  if (budget.includes >= kMaxLayoutIncludes ||
      raw.size() > kMaxXmlBytes - std::min(kMaxXmlBytes, budget.bytes)) {
    RedLine(layoutName, include, failed);
    return;
  }
  // Charged before parsing, so broken fragments use up the allowance too.
  ++budget.includes;
  std::string text(raw);
  // The values are those of this moment: in a label, a RECT above the Include already counts for
  // $this.width, one below it does not yet. The first replacement that does not fit skips the
  // rest.
  const bool fits = ReplaceAll(text, "$this.name", WideToNarrow(control->GetName()), kMaxXmlBytes) &&
                    ReplaceAll(text, "$this.width", std::to_string(control->GetWidth()), kMaxXmlBytes) &&
                    ReplaceAll(text, "$this.height", std::to_string(control->GetHeight()), kMaxXmlBytes);
  budget.bytes += text.size();
  TiXmlDocument fragment;
  // Stays null on every failure, so one branch reports them all. The fragment's own top element
  // must be named Include as well; it is not copied, only its children are.
  const TiXmlElement* root = nullptr;
  // The copies land below the Include element's parent: together they must stay within
  // the nesting the parser allows.
  if (fits && ParseXmlText(fragment, text) == XmlParseResult::kOk &&
      XmlNestingDepth(text, kMaxXmlDepth) + ElementDepth(include) <= kMaxXmlDepth)
    root = fragment.FirstChildElement("Include");
  if (!root) {
    RedLine(layoutName, include, failed);
    return;
  }
  TiXmlNode* holder = include->Parent();
  if (!holder || !holder->ToElement()) return;
  // Moving the insertion point along keeps the order: A and B land as Include, A, B, where
  // inserting behind the Include each time would give B before A. TinyXML inserts copies, so the
  // fragment may be destroyed on return. The caller's loop meets them as the next siblings, nested
  // Includes among them.
  TiXmlNode* after = include;
  for (const TiXmlElement* c = root->FirstChildElement(); c && after; c = c->NextSiblingElement())
    after = holder->InsertAfterChild(after, *c);
}

// ---- labels ----------------------------------------------------------------------------

void ReadLabelProperties(GUILabel* control, TiXmlElement* element, const std::u16string& layoutName) {
  if (!control || !element) return;
  const auto budget = BudgetScope::Ensure();
  control->SetAutoSize(FlagAttribute(element, "autosize"));
  // "true" centres, "right" aligns right, and any other value turns both off. Without the
  // attribute neither setting is touched.
  if (const char* center = element->Attribute("center")) {
    control->SetCentered(std::string_view(center) == "true");
    control->SetRightAligned(std::string_view(center) == "right");
  }
  control->SetMultiLine(FlagAttribute(element, "multiline"));
  control->SetColorTags(FlagAttribute(element, "partcolor"));
  if (IntAttribute(element, "penetr", 1) == 0) control->AddLayerKey(kMouseLayerKey);
  // Unlike an image's settings, these are applied as they are met, so a later element overrides an
  // earlier one, including those from a fragment.
  for (TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    const std::string_view tag = child->Value();
    if (tag == "RECT") {
      // Held within the placement range, so that sizes and positions stay in integers.
      constexpr int32_t kLimit = int32_t(kMaxControlPosition);
      auto read = [&](const char* name) { return std::clamp(IntAttribute(child, name), -kLimit, kLimit); };
      const int32_t left = read("left"), top = read("top");
      // The far edges are raised to at least the near ones: left 50 and right 20 give a width of
      // 0, where -30 cast to unsigned would become a huge size.
      const int32_t right = std::max(read("right"), left), bottom = std::max(read("bottom"), top);
      control->SetWidth(uint32_t(right - left));
      control->SetHeight(uint32_t(bottom - top));
      control->SetPositionInt(left, top, kAnchorTopLeft);
    } else if (tag == "Visible") {
      control->SetVisible(IntAttribute(child, "value") != 0);
    } else if (tag == "Color") {
      control->SetColor(IntAttribute(child, "r", 255), IntAttribute(child, "g", 255),
                        IntAttribute(child, "b", 255));
      control->SetTransparency(IntAttribute(child, "a", 0));
    } else if (tag == "Text") {
      // Just the first node inside Text is read. An empty Text, or one starting with another kind
      // of node, keeps the current text.
      const TiXmlNode* content = child->FirstChild();
      if (content && content->ToText())
        control->SetText(ExpandLanguageReference(Utf8ToWide(content->Value())));
    } else if (tag == "Include") {
      IncludeLayoutFragment(control, child, layoutName);
    }
  }
}

}  // namespace Vorn
