// The list.
#include "client/cvn/engine/gui/GUIList.h"

#include <tinyxml.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUIScrollBar.h"
#include "client/cvn/engine/gui/LayoutLoader.h"
#include "client/cvn/engine/package/zPak.h"
#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/engine/xml/LayoutAttributes.h"
#include "platform/text/Numbers.h"

namespace Vorn {

namespace {

// The row of a list whose own template cannot be used: a plane with an icon and a label.
constexpr std::string_view kStandardTemplate = R"(<!-- The built-in row of a list. -->
<!-- Each item fills the placeholders. -->
<?xml version="1.0" encoding="UTF-8"?>
<UI>
  <Plane name="$listitem.name item$index" left="0" top="0" align="lefttop" penetr="0">
    <Visible value="1"/>
    <SubLayers>
      <Plane name="$this.name icon$index" left="10" top="10" align="lefttop" penetr="1">
        <Image img="$listitem.imgfile"><Visible value="1"/></Image>
      </Plane>
      <Label name="$this.name lab$index" align="lefttop" multiline="false">
        <RECT left="20" top="5" right="70" bottom="50"/>
        <Text mode="0" shadow="0">$listitem.text<Font size="9"/></Text>
      </Label>
    </SubLayers>
  </Plane>
</UI>
)";

// Characters that would end an attribute or open markup, as XML entities.
std::u16string EscapeXml(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    switch (c) {
      case u'&':
        out += u"&amp;";
        break;
      case u'<':
        out += u"&lt;";
        break;
      case u'>':
        out += u"&gt;";
        break;
      case u'"':
        out += u"&quot;";
        break;
      case u'\'':
        out += u"&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Replaces every placeholder in one pass, so that no replacement text (an item's own
// text among them) is searched for placeholders again.
std::string Fill(std::string_view text, const std::vector<std::pair<std::string_view, std::string>>& with) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const size_t at = text.find('$', i);
    if (at == std::string_view::npos) break;
    out.append(text, i, at - i);
    const std::pair<std::string_view, std::string>* hit = nullptr;
    for (const auto& p : with)
      if (text.substr(at).starts_with(p.first) && (!hit || p.first.size() > hit->first.size())) hit = &p;
    if (hit) {
      out += hit->second;
      i = at + hit->first.size();
    } else {
      out += '$';
      i = at + 1;
    }
  }
  out.append(text.substr(std::min(i, text.size())));
  return out;
}

// An image rectangle's value as the template takes it: at most four characters.
std::string RectValue(int32_t v) {
  return std::to_string(std::clamp(v, -999, 9999));
}

}  // namespace

GUIList::GUIList(const std::u16string& templateFile) {
  gated_ = true;
  ByteBuffer bytes;
  if (GetzPak().GetFileAsStreamW(templateFile, bytes))
    UseTemplate(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), templateFile);
  else
    UseTemplate(std::string(kStandardTemplate), kStandardTemplateName);
}

GUIList::~GUIList() = default;

void GUIList::UseTemplate(std::string text, const std::u16string& name) {
  TiXmlDocument doc;
  const TiXmlElement* ui = nullptr;
  if (ParseXmlText(doc, text) == XmlParseResult::kOk) ui = doc.FirstChildElement("UI");
  const TiXmlElement* row = ui ? ui->FirstChildElement() : nullptr;
  const bool usable = row && row->Attribute("name");
  if (!usable && name != kStandardTemplateName) {
    if (!ui) {
      ShowErrorBox(name + GetLanguageTable().GetText(u"UIXMLLoadError"), u"UI Error");
    } else if (row) {
      RequireLayoutAttributes(row, name + u" ", {"name"});
    }
    UseTemplate(std::string(kStandardTemplate), kStandardTemplateName);
    return;
  }
  rowPattern_ = usable ? WideAttribute(row, "name") : u"";
  template_ = std::move(text);
  templateName_ = name;
}

// ---- the scroll bar --------------------------------------------------------------------

void GUIList::SetScrollBar(const std::u16string& name) {
  if (!scrollName_.empty()) RemoveEventAction(scrollName_ + u" Value Change", u"scrolllist");
  scrollName_ = name;
  AddEventAction(scrollName_ + u" Value Change", u"scrolllist");
}

GUIScrollBar* GUIList::GetScrollBar() const {
  // Looked up each time: the layout's own bindings may unload the bar. A screen may move
  // the bar out of the list to its parent (so it is drawn beside a list that lets the
  // mouse through); it is then the list's sibling.
  if (scrollName_.empty()) return nullptr;
  if (auto* bar = dynamic_cast<GUIScrollBar*>(FindChild(scrollName_))) return bar;
  return parent_ ? dynamic_cast<GUIScrollBar*>(parent_->FindChild(scrollName_)) : nullptr;
}

int32_t GUIList::GetScrollPos() const {
  const GUIScrollBar* bar = GetScrollBar();
  return bar ? bar->GetValue() : 0;
}

void GUIList::Scroll(int32_t delta) {
  if (GUIScrollBar* bar = GetScrollBar())
    bar->SetValue(int32_t(std::clamp<int64_t>(int64_t(bar->GetValue()) + delta, INT32_MIN, INT32_MAX)));
}

// ---- rows ------------------------------------------------------------------------------

int32_t GUIList::RowHeight() const {
  SceneNode* first = rows_.empty() ? nullptr : FindChild(rows_[0]);
  return first ? int32_t(std::min<uint32_t>(first->GetHeight(), INT32_MAX)) : 0;
}

void GUIList::Hide(SceneNode* row) {
  // Rows out of view rest at the list's origin; one that rests there already is left be.
  if (!row->IsVisible() && row->GetX() == 0 && row->GetY() == 0) return;
  row->SetVisible(false);
  row->SetPosition(0, 0, kAnchorTopLeft);
  drawnStale_ = true;
}

void GUIList::Show(SceneNode* row, int32_t y) {
  row->SetPosition(float(row->GetX()), float(y), kAnchorTopLeft);
  if (!row->IsVisible()) row->SetVisible(true), drawnStale_ = true;
}

SceneNode* GUIList::AddItem(const std::u16string& text, const std::u16string& imageFile,
                            const ItemRect* rect) {
  GUIScrollBar* bar = GetScrollBar();
  const std::string index = std::to_string(rows_.size());
  const int64_t rowWidth = int64_t(GetWidth()) - (bar ? int64_t(bar->GetWidth()) : 0) - 2;
  const std::string listName = WideToNarrow(name_);
  std::vector<std::pair<std::string_view, std::string>> with = {
      {"$list.name", listName},
      {"$index", index},
      {"$listitem.imgfile", WideToNarrow(imageFile)},
      {"$listitem.text", WideToUtf8(EscapeXml(text))},
      {"$list.width", std::to_string(rowWidth)},
  };
  const bool hasRect = rect && !(*rect == ItemRect{});
  if (hasRect) {
    with.push_back({"$listitem.imgleft", RectValue(rect->left)});
    with.push_back({"$listitem.imgtop", RectValue(rect->top)});
    with.push_back({"$listitem.imgright", RectValue(rect->right)});
    with.push_back({"$listitem.imgbottom", RectValue(rect->bottom)});
  }
  const std::string layout = Fill(template_, with);
  const std::u16string rowName =
      NarrowToWide(Fill(WideToNarrow(rowPattern_), {{"$list.name", listName}, {"$index", index}}));
  LoadLayoutText(this, templateName_, layout);
  SceneNode* row = FindChild(rowName);
  if (!row) return nullptr;

  rows_.push_back(rowName);
  rowNodes_.insert(row);
  texts_.push_back(text);
  data_.emplace_back();
  items_.push_back({text, imageFile, hasRect ? *rect : ItemRect{}, {}});
  const std::u16string n = NarrowToWide(index);
  AddEventAction(rowName + u" LB Down", u"Select:" + n);
  AddEventAction(rowName + u" LB DClick", u"ItemDClick");
  drawnStale_ = true;

  if (rows_.size() >= 2) {
    SceneNode* first = FindChild(rows_[0]);
    const int64_t h = first ? int64_t(first->GetHeight()) : 0;
    const int64_t firstY = first ? first->GetY() : 0;
    if (h * int64_t(rows_.size()) + firstY > int64_t(GetHeight())) {
      if (bar) {
        bar->SetMaxValue(bar->GetMaxValue() + 1);
        bar->SetVisible(true);
      }
      row->SetVisible(false);
    } else {
      if (bar) bar->SetVisible(false);
      row->SetPosition(float(row->GetX()), float(firstY + h * int64_t(rows_.size() - 1)), kAnchorTopLeft);
      row->SetVisible(true);
    }
  }
  return row;
}

void GUIList::RemoveItem(int32_t index) {
  if (index < 0 || size_t(index) >= rows_.size()) return;
  if (rows_.size() == 1) {
    Clear();
    return;
  }
  std::vector<GUIListItem> kept = items_;
  kept.erase(kept.begin() + index);
  const int32_t wasSelected = selected_;
  Clear();
  for (const GUIListItem& item : kept) {
    AddItem(item.text, item.imageFile, &item.rect);
    SetItemData(int32_t(rows_.size()) - 1, item.data);
  }
  if (!Select(wasSelected)) Select(wasSelected - 1);
}

void GUIList::Clear() {
  if (rows_.empty()) return;
  EventManager& events = GetEventManager();
  if (selected_ >= 0 && size_t(selected_) < rows_.size())
    events.Post(u"UnSelect " + rows_[selected_], {}, false);
  for (const std::u16string& row : rows_) {
    RemoveEventActions(row + u" LB Down");
    RemoveEventActions(row + u" LB DClick");
  }
  RemoveChildrenByName(rows_);
  rows_.clear();
  rowNodes_.clear();
  texts_.clear();
  data_.clear();
  items_.clear();
  selected_ = -1;
  drawnStale_ = true;
  if (GUIScrollBar* bar = GetScrollBar()) {
    bar->SetMaxValue(0);
    bar->SetVisible(false);
  }
}

SceneNode* GUIList::Select(int32_t index) {
  if (index < 0) index = -1;
  if (index >= int32_t(rows_.size())) return nullptr;
  EventManager& events = GetEventManager();
  if (index != selected_ && selected_ >= 0) events.Post(u"UnSelect " + rows_[selected_], {}, false);
  selected_ = index;
  if (index < 0) return nullptr;
  events.Post(u"Select " + rows_[index], {}, false);
  if (GUIScrollBar* bar = GetScrollBar()) {
    const int64_t m = bar->GetMaxValue(), v = bar->GetValue(), n = int64_t(rows_.size());
    if (index >= n + v - m)
      bar->SetValue(int32_t(index + m - n + 1));
    else if (index < v)
      bar->SetValue(index);
  }
  events.Post(name_ + u" Change", {}, false);
  return FindChild(rows_[index]);
}

SceneNode* GUIList::GetItem(int32_t index) const {
  return index >= 0 && size_t(index) < rows_.size() ? FindChild(rows_[index]) : nullptr;
}

std::u16string GUIList::GetItemText(int32_t index) const {
  return index >= 0 && size_t(index) < texts_.size() ? texts_[index] : std::u16string();
}

void GUIList::SetItemData(int32_t index, const std::u16string& data) {
  if (index < 0 || size_t(index) >= data_.size()) return;
  data_[index] = data;
  items_[index].data = data;
}

std::u16string GUIList::GetItemData(int32_t index) const {
  return index >= 0 && size_t(index) < data_.size() ? data_[index] : std::u16string();
}

// ---- layout of the rows ----------------------------------------------------------------

void GUIList::ScrollRows(int32_t first) {
  const int64_t h = RowHeight();
  const int64_t height = GetHeight();
  for (size_t i = 0; i < rows_.size(); ++i) {
    SceneNode* row = FindChild(rows_[i]);
    if (!row) continue;
    const int64_t k = int64_t(i) - first;
    if (k < 0 || h * (k + 1) > height)
      Hide(row);
    else
      Show(row, int32_t(h * k));
  }
}

void GUIList::SetHeight(uint32_t h) {
  GUIPlane::SetHeight(h);
  if (rows_.size() < 2) return;
  GUIScrollBar* bar = GetScrollBar();
  if (bar) {
    bar->SetVisible(false);
    bar->SetMaxValue(0);
  }
  const int64_t rowHeight = RowHeight();
  int32_t hidden = 0;
  for (size_t i = 0; i < rows_.size(); ++i) {
    SceneNode* row = FindChild(rows_[i]);
    if (!row) continue;
    if (rowHeight * int64_t(i + 1) > int64_t(h)) {
      Hide(row);
      ++hidden;
    } else {
      Show(row, int32_t(rowHeight * int64_t(i)));
    }
  }
  if (hidden > 0 && bar) {
    bar->SetMaxValue(hidden);
    bar->SetVisible(true);
  }
}

void GUIList::SetWidth(uint32_t w) {
  GUIPlane::SetWidth(w);
  if (!GetScrollBar()) return;
  // The bar's width is read again for every node: a node may be the bar itself.
  auto apply = [this, w](SceneNode* node) {
    GUIScrollBar* bar = GetScrollBar();
    const int64_t width = int64_t(w) - (bar ? int64_t(bar->GetWidth()) : 0) - node->GetX() - 2;
    // A node the rule leaves without width (the bar at the list's right edge) keeps its own.
    if (width >= 0) node->SetWidth(uint32_t(std::min<int64_t>(width, UINT32_MAX)));
  };
  std::vector<SceneNode*> children;
  for (const auto& [name, child] : Children()) children.push_back(child.get());
  for (SceneNode* child : children) {
    std::vector<SceneNode*> labels;
    for (const auto& [name, grandchild] : child->Children())
      if (dynamic_cast<GUILabel*>(grandchild.get())) labels.push_back(grandchild.get());
    for (SceneNode* label : labels) apply(label);
    apply(child);
  }
}

// ---- drawing ---------------------------------------------------------------------------

void GUIList::Draw() {
  if (!visible_) return;
  // Rebuilt only when the rows or the children change: the rows the list hides are left
  // out, so hidden rows cost nothing per frame.
  if (drawnStale_ || drawnFrom_ != childDrawList_.data() || drawnFromSize_ != childDrawList_.size()) {
    drawn_.clear();
    for (SceneNode* child : childDrawList_)
      if (child->IsVisible() || !rowNodes_.count(child)) drawn_.push_back(child);
    drawnFrom_ = childDrawList_.data();
    drawnFromSize_ = childDrawList_.size();
    drawnStale_ = false;
  }
  childDrawList_.swap(drawn_);
  DrawNode();
  childDrawList_.swap(drawn_);
}

// ---- events ----------------------------------------------------------------------------

EventBase* GUIList::Enable() {
  enabled_ = true;
  ShowImage(u"0");
  return this;
}

EventBase* GUIList::Disable() {
  enabled_ = false;
  return this;
}

int32_t GUIList::OnEvent(const std::u16string& name, const std::u16string& argument) {
  bool deleted = false;
  const int32_t result = RunPlaneActions(name, argument, &deleted);
  if (deleted) return result;
  const std::vector<std::u16string> words = BoundActions(name);
  for (const std::u16string& word : words) {
    if (word == u"Enable") {
      Enable();
    } else if (word == u"Disable") {
      Disable();
    } else if (word == u"ItemDClick") {
      GetEventManager().Post(name_ + u" LB DClick", {}, false);
    } else if (word.starts_with(u"Add:")) {
      std::u16string text = word;
      for (size_t at = text.find(u"Add:"); at != std::u16string::npos; at = text.find(u"Add:", at))
        text.erase(at, 4);
      AddItem(text);
    } else if (word.starts_with(u"Select:")) {
      Select(plat::wtoi(word.substr(7)));
    } else if (word == u"SelectPrev") {
      Select(selected_ - 1);
      if (selected_ < 0) Select(0);
    } else if (word == u"SelectNext") {
      Select(selected_ + 1);
    } else if (word == u"scrolllist") {
      ScrollRows(GetScrollPos());
    }
  }
  return result;
}

void ReadListProperties(GUIList* control, TiXmlElement* element, const std::u16string& layoutName) {
  if (!control || !element) return;
  for (TiXmlElement* child = element->FirstChildElement("Property"); child;
       child = child->NextSiblingElement("Property")) {
    if (!RequireLayoutAttributes(child, layoutName + u" ", {"scrollbar"})) return;
    control->SetScrollBar(WideAttribute(child, "scrollbar"));
  }
}

}  // namespace Vorn
