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
  // Each character is looked at once, so the ampersand that opens an entity just written is not
  // escaped again.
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
    // Where one placeholder begins with another, the longer one wins, whatever their order in the
    // list.
    const std::pair<std::string_view, std::string>* hit = nullptr;
    for (const auto& p : with)
      if (text.substr(at).starts_with(p.first) && (!hit || p.first.size() > hit->first.size())) hit = &p;
    if (hit) {
      out += hit->second;
      i = at + hit->first.size();
    } else {
      // A dollar sign that starts none of the given placeholders stays as it is. This keeps
      // $this.name in the built-in row, and the image rectangle's placeholders when an item has no
      // rectangle.
      out += '$';
      i = at + 1;
    }
  }
  // Copies what is left after the last dollar sign, or the whole text when there is none.
  out.append(text.substr(std::min(i, text.size())));
  return out;
}

// An image rectangle's value as the template takes it: at most four characters.
std::string RectValue(int32_t v) {
  // The limits hold the sign as well: -5000 becomes -999 and 12345 becomes 9999.
  return std::to_string(std::clamp(v, -999, 9999));
}

}  // namespace

GUIList::GUIList(const std::u16string& templateFile) {
  gated_ = true;
  ByteBuffer bytes;
  // Without the file the built-in row is used. A file that can be read but not used is replaced by
  // it in UseTemplate.
  if (GetzPak().GetFileAsStreamW(templateFile, bytes))
    UseTemplate(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), templateFile);
  else
    UseTemplate(std::string(kStandardTemplate), kStandardTemplateName);
}

GUIList::~GUIList() = default;

// The text is parsed here only to check it and to read the row's name. It is then kept unfilled,
// because LoadRow fills and loads it anew for each row. The first element under UI is the row, and
// without a name it could not be found after loading.
void GUIList::UseTemplate(std::string text, const std::u16string& name) {
  TiXmlDocument doc;
  const TiXmlElement* ui = nullptr;
  if (ParseXmlText(doc, text) == XmlParseResult::kOk) ui = doc.FirstChildElement("UI");
  const TiXmlElement* row = ui ? ui->FirstChildElement() : nullptr;
  const bool usable = row && row->Attribute("name");
  // The comparison of names keeps the fallback from calling itself again when the built-in row is
  // the one being checked.
  if (!usable && name != kStandardTemplateName) {
    if (!ui) {
      ShowErrorBox(name + GetLanguageTable().GetText(u"UIXMLLoadError"), u"UI Error");
    } else if (row) {
      RequireLayoutAttributes(row, name + u" ", {"name"});
    }
    UseTemplate(std::string(kStandardTemplate), kStandardTemplateName);
    return;
  }
  // The name keeps its placeholders, so that RowName can work out the name of a row that was never
  // loaded.
  rowPattern_ = usable ? WideAttribute(row, "name") : u"";
  template_ = std::move(text);
  templateName_ = name;
}

// ---- the scroll bar --------------------------------------------------------------------

void GUIList::SetScrollBar(const std::u16string& name) {
  // The action of the former bar is taken off first, or its changes would go on scrolling the
  // list.
  if (!scrollName_.empty()) RemoveEventAction(scrollName_ + u" Value Change", u"scrolllist");
  scrollName_ = name;
  // A value the change count is not expected to reach, so the next GetScrollBar searches for the
  // new name.
  barFoundAt_ = UINT64_MAX;
  AddEventAction(scrollName_ + u" Value Change", u"scrolllist");
}

GUIScrollBar* GUIList::GetScrollBar() const {
  // Looked up again whenever a tree changed: the layout's own bindings may unload the bar.
  // A screen may move the bar out of the list to its parent (so it is drawn beside a list
  // that lets the mouse through); it is then the list's sibling.
  const uint64_t changes = TreeChanges();
  if (barFoundAt_ == changes) return bar_;
  // A failed search is remembered too, so a list without a bar searches once per tree change and
  // not at every call.
  bar_ = nullptr;
  if (!scrollName_.empty()) {
    bar_ = dynamic_cast<GUIScrollBar*>(FindChild(scrollName_));
    if (!bar_ && parent_) bar_ = dynamic_cast<GUIScrollBar*>(parent_->FindChild(scrollName_));
  }
  barFoundAt_ = changes;
  return bar_;
}

int32_t GUIList::GetScrollPos() const {
  const GUIScrollBar* bar = GetScrollBar();
  return bar ? bar->GetValue() : 0;
}

void GUIList::Scroll(int32_t delta) {
  // Added in 64 bits and cut to the 32-bit range, so a large step cannot overflow. The rows are
  // not moved here: they follow through the "scrolllist" action bound to the bar's change event.
  if (GUIScrollBar* bar = GetScrollBar())
    bar->SetValue(int32_t(std::clamp<int64_t>(int64_t(bar->GetValue()) + delta, INT32_MIN, INT32_MAX)));
}

// ---- rows ------------------------------------------------------------------------------

int32_t GUIList::RowHeight() const {
  if (rows_.empty()) return 0;
  // The first row speaks for all. While it is not built, the height remembered from an earlier
  // first row stands in, and a negative one means that none has been measured.
  if (!rows_[0].built) return std::max(firstRowHeight_, 0);
  SceneNode* first = RowNode(0);
  return first ? int32_t(std::min<uint32_t>(first->GetHeight(), INT32_MAX)) : 0;
}

int32_t GUIList::FirstRowY() const {
  if (rows_.empty()) return 0;
  // A hidden row counts as 0 even when it is not built, since Hide would have put it at the list's
  // origin.
  if (!rows_[0].built) return rows_[0].shown ? rows_[0].y : 0;
  SceneNode* first = RowNode(0);
  return first ? first->GetY() : 0;
}

// Null for a row that is not built and for one whose node is no longer a child. The index must be
// in range.
SceneNode* GUIList::RowNode(size_t index) const {
  return rows_[index].built ? FindChild(rows_[index].name) : nullptr;
}

std::u16string GUIList::RowName(size_t index) const {
  // A built row answers with the name it was loaded under. The others get theirs from the pattern,
  // the list's present name and the index.
  if (rows_[index].built) return rows_[index].name;
  return NarrowToWide(Fill(WideToNarrow(rowPattern_),
                           {{"$list.name", WideToNarrow(name_)}, {"$index", std::to_string(index)}}));
}

void GUIList::Hide(SceneNode* row) {
  // Rows out of view rest at the list's origin; one that rests there already is left be.
  if (!row->IsVisible() && row->GetX() == 0 && row->GetY() == 0) return;
  row->SetVisible(false);
  row->SetPosition(0, 0, kAnchorTopLeft);
  // Draw works from a filtered copy of the children, which has to be made again when a row comes
  // or goes.
  drawnStale_ = true;
}

void GUIList::Show(SceneNode* row, int32_t y) {
  // Only the height on the list changes. The x the template gave the row stays.
  row->SetPosition(float(row->GetX()), float(y), kAnchorTopLeft);
  if (!row->IsVisible()) row->SetVisible(true), drawnStale_ = true;
}

void GUIList::Place(size_t index, bool shown, int32_t y) {
  Row& r = rows_[index];
  // Written down for rows that are not built too, because BuildRow later places them from this
  // record.
  r.shown = shown;
  r.y = y;
  if (SceneNode* row = RowNode(index)) {
    shown ? Show(row, y) : Hide(row);
  } else if (shown && !r.built) {
    // Nothing is loaded here. The next Draw sees the flag and builds the row.
    unbuiltInView_ = true;
  }
}

// Fills the template for one item, loads it as a child of the list, then binds the row's clicks
// and colours it. The item and its row record must already stand at the index. Placing the row is
// left to the caller.
SceneNode* GUIList::LoadRow(size_t index) {
  const GUIListItem& item = items_[index];
  GUIScrollBar* bar = GetScrollBar();
  const std::string n = std::to_string(index);
  // The row leaves room for the bar and two pixels more: a list of 200 with a bar of 16 gives 182.
  const int64_t rowWidth = int64_t(GetWidth()) - (bar ? int64_t(bar->GetWidth()) : 0) - 2;
  const std::string listName = WideToNarrow(name_);
  std::vector<std::pair<std::string_view, std::string>> with = {
      {"$list.name", listName},
      {"$index", n},
      {"$listitem.imgfile", WideToNarrow(item.imageFile)},
      {"$listitem.text", WideToUtf8(EscapeXml(item.text))},
      {"$list.width", std::to_string(rowWidth)},
  };
  if (!(item.rect == ItemRect{})) {
    with.push_back({"$listitem.imgleft", RectValue(item.rect.left)});
    with.push_back({"$listitem.imgtop", RectValue(item.rect.top)});
    with.push_back({"$listitem.imgright", RectValue(item.rect.right)});
    with.push_back({"$listitem.imgbottom", RectValue(item.rect.bottom)});
  }
  LoadLayoutText(this, templateName_, Fill(template_, with));
  Row& r = rows_[index];
  // The name has to be worked out before the row is marked as built, because RowName hands back
  // the stored name of a built row, which is still empty here.
  r.name = RowName(index);
  r.built = true;
  SceneNode* row = FindChild(r.name);
  // The row stays marked as built, so a template that yields no node is not loaded again at every
  // Draw. AddRow drops the record in this case.
  if (!row) return nullptr;
  if (index == 0) {
    // Every row of the template is as high and starts as low: a later first row that is
    // not built yet is placed by these.
    firstRowHeight_ = int32_t(std::min<uint32_t>(row->GetHeight(), INT32_MAX));
    firstRowY_ = row->GetY();
  }
  rowNodes_.insert(row);
  // The index travels inside the action text, and OnEvent turns it back into a number. It is fixed
  // from now on, so rows cannot simply move up when one is removed.
  AddEventAction(r.name + u" LB Down", u"Select:" + NarrowToWide(n));
  AddEventAction(r.name + u" LB DClick", u"ItemDClick");
  Colour(row, item);
  drawnStale_ = true;
  return row;
}

SceneNode* GUIList::BuildRow(size_t index) {
  if (rows_[index].built) return RowNode(index);
  SceneNode* row = LoadRow(index);
  if (!row) return nullptr;
  // The template decided visibility and place during loading. The record overrules it, as the list
  // may have scrolled since the row was added.
  if (rows_[index].shown)
    Show(row, rows_[index].y);
  else
    row->SetVisible(false);
  return row;
}

void GUIList::BuildRowsInView() {
  // Spares the walk over all rows on frames where no unbuilt row has come into view.
  if (!unbuiltInView_) return;
  unbuiltInView_ = false;
  for (size_t i = 0; i < rows_.size(); ++i)
    if (!rows_[i].built && rows_[i].shown) BuildRow(i);
}

void GUIList::Colour(SceneNode* row, const GUIListItem& item) const {
  // The colour of the whole row goes first and the spans on top of it. The spans reach only labels
  // that are direct children of the row.
  if (item.coloured) row->SetColor(item.red, item.green, item.blue);
  if (item.glyphSpans.empty()) return;
  for (const auto& [name, child] : row->Children())
    if (auto* label = dynamic_cast<GUILabel*>(child.get()))
      for (const GlyphSpan& s : item.glyphSpans) label->SetGlyphColor(s.first, s.end, s.red, s.green, s.blue);
}

// Adds the item and its row together and decides whether the row still fits. With a batch, the
// effect on the scroll bar is only noted there, and AppendItems applies it once at the end.
bool GUIList::AddRow(GUIListItem item, BarChange* batch) {
  const size_t index = rows_.size();
  // A first row is built while the rows' height is not known: it is every row's height.
  const bool build = !item.deferred || (index == 0 && firstRowHeight_ < 0);
  items_.push_back(std::move(item));
  rows_.emplace_back();
  SceneNode* row = nullptr;
  if (build) {
    row = LoadRow(index);
    if (!row) {
      // Both entries had to exist for LoadRow. They go together, so that items and rows keep the
      // same length and index.
      items_.pop_back();
      rows_.pop_back();
      return false;
    }
    // A first row stays where the template put it and as visible as the template made it, since
    // the placing below needs at least two rows.
    rows_[index].shown = row->IsVisible();
    rows_[index].y = row->GetY();
  } else if (index == 0) {
    rows_[0].y = firstRowY_;
    unbuiltInView_ = true;
  }
  drawnStale_ = true;

  if (rows_.size() >= 2) {
    GUIScrollBar* bar = GetScrollBar();
    const int64_t h = RowHeight();
    const int64_t firstY = FirstRowY();
    // With rows 30 high from y 0 in a list of 100, the third ends at 90 and is shown. The fourth
    // would end at 120, so it is hidden and the bar's maximum rises by one.
    if (h * int64_t(rows_.size()) + firstY > int64_t(GetHeight())) {
      if (batch) {
        ++batch->more;
      } else if (bar) {
        bar->SetMaxValue(bar->GetMaxValue() + 1);
        bar->SetVisible(true);
      }
      rows_[index].shown = false;
      if (row) row->SetVisible(false);
    } else {
      if (batch)
        batch->hide = true;
      else if (bar)
        bar->SetVisible(false);
      // The row goes below those before it: the third one at 0 + 30 * 2 = 60.
      const int32_t y = int32_t(firstY + h * int64_t(rows_.size() - 1));
      rows_[index].shown = true;
      rows_[index].y = y;
      if (row) {
        row->SetPosition(float(row->GetX()), float(y), kAnchorTopLeft);
        row->SetVisible(true);
      } else {
        unbuiltInView_ = true;
      }
    }
  }
  return true;
}

SceneNode* GUIList::AddItem(const std::u16string& text, const std::u16string& imageFile,
                            const ItemRect* rect) {
  GUIListItem item;
  item.text = text;
  item.imageFile = imageFile;
  if (rect) item.rect = *rect;
  // Null tells the caller that the template gave no row, and the item has not been kept then.
  if (!AddRow(std::move(item))) return nullptr;
  return RowNode(rows_.size() - 1);
}

int32_t GUIList::AppendItem(const std::u16string& text) {
  GUIListItem item;
  item.text = text;
  return AppendItem(std::move(item));
}

int32_t GUIList::AppendItem(GUIListItem item) {
  // The row is loaded only when it comes into view or is asked for by GetItem, which keeps long
  // lists cheap. The result is the new index, or -1 when a first row had to be built and failed.
  item.deferred = true;
  return AddRow(std::move(item)) ? int32_t(rows_.size()) - 1 : -1;
}

int32_t GUIList::AppendItems(std::vector<GUIListItem> items) {
  // The scroll bar ends as it would after one AddRow each: its maximum raised once by the
  // rows that do not fit, or hidden when every row fits.
  BarChange change;
  int32_t added = 0;
  for (GUIListItem& item : items) {
    item.deferred = true;
    // Stops at the first row that fails. The returned count tells how many items from the front
    // were taken.
    if (!AddRow(std::move(item), &change)) break;
    ++added;
  }
  if (GUIScrollBar* bar = GetScrollBar()) {
    if (change.more > 0) {
      // The sum is formed in 64 bits and capped, so a huge batch cannot turn the maximum negative.
      bar->SetMaxValue(int32_t(std::min<int64_t>(int64_t(bar->GetMaxValue()) + change.more, INT32_MAX)));
      bar->SetVisible(true);
    } else if (change.hide) {
      bar->SetVisible(false);
    }
  }
  return added;
}

void GUIList::SetItemColor(int32_t index, int32_t r, int32_t g, int32_t b) {
  if (index < 0 || size_t(index) >= items_.size()) return;
  GUIListItem& item = items_[index];
  item.coloured = true;
  item.red = r, item.green = g, item.blue = b;
  // The item remembers the colour, so a row that is not built yet gets it in LoadRow.
  if (SceneNode* row = RowNode(size_t(index))) row->SetColor(r, g, b);
}

void GUIList::SetItemGlyphColor(int32_t index, int32_t first, int32_t end, int32_t r, int32_t g, int32_t b) {
  if (index < 0 || size_t(index) >= items_.size()) return;
  GUIListItem& item = items_[index];
  item.glyphSpans.push_back({first, end, r, g, b});
  if (SceneNode* row = RowNode(size_t(index))) {
    // A temporary item with nothing but the new span, so that the older spans are not painted over
    // the row again.
    GUIListItem one;
    one.glyphSpans.push_back(item.glyphSpans.back());
    Colour(row, one);
  }
}

void GUIList::RemoveItem(int32_t index) {
  if (index < 0 || size_t(index) >= rows_.size()) return;
  if (rows_.size() == 1) {
    // Nothing is left to rebuild or select, so clearing is enough.
    Clear();
    return;
  }
  // Row names and click actions contain the index, so the rows behind the removed one would all be
  // wrong. The list is rebuilt from a copy instead, since Clear empties the items.
  std::vector<GUIListItem> kept = items_;
  kept.erase(kept.begin() + index);
  // Read before Clear, which resets the selection.
  const int32_t wasSelected = selected_;
  Clear();
  for (GUIListItem& item : kept) AddRow(std::move(item));
  // When the selected item was the one removed, the index now belongs to the item that moved up.
  // If it was the last, as with 2 of three items, Select(2) fails and 1 is selected.
  if (!Select(wasSelected)) Select(wasSelected - 1);
}

void GUIList::Clear() {
  if (rows_.empty()) return;
  EventManager& events = GetEventManager();
  // Posted while the row record still exists, because the event carries the row's name.
  if (selected_ >= 0 && size_t(selected_) < rows_.size())
    events.Post(u"UnSelect " + RowName(size_t(selected_)), {}, false);
  // Only built rows have actions and nodes to take away. Their names are gathered so that the
  // children go in one call.
  std::vector<std::u16string> built;
  for (const Row& row : rows_) {
    if (!row.built) continue;
    RemoveEventActions(row.name + u" LB Down");
    RemoveEventActions(row.name + u" LB DClick");
    built.push_back(row.name);
  }
  RemoveChildrenByName(built);
  rows_.clear();
  // These are plain pointers to the nodes just removed and must not outlast them. The height of
  // the first row is kept, so a later deferred first row need not be built to be measured.
  rowNodes_.clear();
  items_.clear();
  selected_ = -1;
  unbuiltInView_ = false;
  drawnStale_ = true;
  if (GUIScrollBar* bar = GetScrollBar()) {
    bar->SetMaxValue(0);
    bar->SetVisible(false);
  }
}

SceneNode* GUIList::Select(int32_t index) {
  if (index < 0) index = -1;
  // An index past the end changes nothing, and the present selection stays.
  if (index >= int32_t(rows_.size())) return nullptr;
  EventManager& events = GetEventManager();
  // Selecting the selected row again posts no "UnSelect", but "Select" and "Change" are sent once
  // more.
  if (index != selected_ && selected_ >= 0) events.Post(u"UnSelect " + RowName(size_t(selected_)), {}, false);
  selected_ = index;
  // A negative index has only cleared the selection, so neither "Select" nor "Change" is posted.
  if (index < 0) return nullptr;
  events.Post(u"Select " + RowName(size_t(index)), {}, false);
  if (GUIScrollBar* bar = GetScrollBar()) {
    // The bar's value is the first row in view, and n - m rows fit. With 10 rows, a maximum of 4
    // and value 0, rows 0 to 5 are in view. Selecting 7 sets the value to 7 + 4 - 10 + 1 = 2,
    // which makes 7 the last row in view.
    const int64_t m = bar->GetMaxValue(), v = bar->GetValue(), n = int64_t(rows_.size());
    if (index >= n + v - m)
      bar->SetValue(int32_t(index + m - n + 1));
    else if (index < v)
      bar->SetValue(index);
  }
  events.Post(name_ + u" Change", {}, false);
  // Builds the selected row when it was still deferred.
  return GetItem(index);
}

SceneNode* GUIList::GetItem(int32_t index) const {
  if (index < 0 || size_t(index) >= rows_.size()) return nullptr;
  // A row not built yet is built now: asking for it is needing it.
  return const_cast<GUIList*>(this)->BuildRow(size_t(index));
}

std::u16string GUIList::GetItemText(int32_t index) const {
  return index >= 0 && size_t(index) < items_.size() ? items_[index].text : std::u16string();
}

void GUIList::SetItemData(int32_t index, const std::u16string& data) {
  if (index < 0 || size_t(index) >= items_.size()) return;
  items_[index].data = data;
}

std::u16string GUIList::GetItemData(int32_t index) const {
  return index >= 0 && size_t(index) < items_.size() ? items_[index].data : std::u16string();
}

// ---- layout of the rows ----------------------------------------------------------------

void GUIList::ScrollRows(int32_t first) {
  const int64_t h = RowHeight();
  const int64_t height = GetHeight();
  for (size_t i = 0; i < rows_.size(); ++i) {
    const int64_t k = int64_t(i) - first;
    // k is the row's slot counted from the first one in view. With rows 30 high, a height of 100
    // and first = 2, row 2 stands at 0 and row 4 at 60, while row 5 would end at 120 and is hidden
    // like rows 0 and 1.
    Place(i, !(k < 0 || h * (k + 1) > height), int32_t(h * k));
  }
}

void GUIList::SetHeight(uint32_t h) {
  GUIPlane::SetHeight(h);
  // One row alone is neither moved nor hidden by a new height.
  if (rows_.size() < 2) return;
  GUIScrollBar* bar = GetScrollBar();
  if (bar) {
    // The bar starts over, since its maximum is counted anew below and the rows are laid out from
    // the top again.
    bar->SetVisible(false);
    bar->SetMaxValue(0);
  }
  const int64_t rowHeight = RowHeight();
  int32_t hidden = 0;
  for (size_t i = 0; i < rows_.size(); ++i) {
    // A row shows only when it fits whole: five rows of 30 in a height of 100 leave two hidden,
    // which becomes the bar's maximum.
    const bool shown = rowHeight * int64_t(i + 1) <= int64_t(h);
    Place(i, shown, int32_t(rowHeight * int64_t(i)));
    if (!shown) ++hidden;
  }
  if (hidden > 0 && bar) {
    bar->SetMaxValue(hidden);
    bar->SetVisible(true);
  }
}

void GUIList::SetWidth(uint32_t w) {
  GUIPlane::SetWidth(w);
  // Without a bar the children keep the widths they have.
  if (!GetScrollBar()) return;
  // The bar's width is read again for every node: a node may be the bar itself.
  auto apply = [this, w](SceneNode* node) {
    GUIScrollBar* bar = GetScrollBar();
    // The width runs from the node's own x to the bar, less two pixels: x 20 in a list of 200 with
    // a bar of 16 gives 162.
    const int64_t width = int64_t(w) - (bar ? int64_t(bar->GetWidth()) : 0) - node->GetX() - 2;
    // A node the rule leaves without width (the bar at the list's right edge) keeps its own.
    if (width >= 0) node->SetWidth(uint32_t(std::min<int64_t>(width, UINT32_MAX)));
  };
  // The nodes are gathered first, so that no width is set while the child map is being walked.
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
  // Before the draw list is checked, because building a row adds a child that should show in this
  // same frame.
  BuildRowsInView();
  // Rebuilt only when the rows or the children change: the rows the list hides are left
  // out, so hidden rows cost nothing per frame.
  if (drawnStale_ || drawnFrom_ != childDrawList_.data() || drawnFromSize_ != childDrawList_.size()) {
    drawn_.clear();
    for (SceneNode* child : childDrawList_)
      if (child->IsVisible() || !rowNodes_.count(child)) drawn_.push_back(child);
    // Storage address and length are remembered as a cheap sign of which child list the copy was
    // made from.
    drawnFrom_ = childDrawList_.data();
    drawnFromSize_ = childDrawList_.size();
    drawnStale_ = false;
  }
  // DrawNode draws whatever is in childDrawList_, so the filtered list stands in for the length of
  // the call. Swapping exchanges the storage and copies nothing, so the full list comes back at
  // the address remembered above.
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
  // An action may have deleted the list itself, so no member may be touched from here on.
  if (deleted) return result;
  // Held in a vector of its own, because an action run below may add or remove bindings.
  const std::vector<std::u16string> words = BoundActions(name);
  for (const std::u16string& word : words) {
    if (word == u"Enable") {
      Enable();
    } else if (word == u"Disable") {
      Disable();
    } else if (word == u"ItemDClick") {
      // A double click on a row is passed on under the list's own name, so listeners need not know
      // the rows.
      GetEventManager().Post(name_ + u" LB DClick", {}, false);
    } else if (word.starts_with(u"Add:")) {
      std::u16string text = word;
      // Every "Add:" is cut out, not just the first, so "Add:Add:x" adds "x".
      for (size_t at = text.find(u"Add:"); at != std::u16string::npos; at = text.find(u"Add:", at))
        text.erase(at, 4);
      AddItem(text);
    } else if (word.starts_with(u"Select:")) {
      // Seven is the length of "Select:", and the index written by LoadRow follows it.
      Select(plat::wtoi(word.substr(7)));
    } else if (word == u"SelectPrev") {
      Select(selected_ - 1);
      // Going back from row 0, or with nothing selected, ends at -1, and the first row is then
      // selected. On an empty list this does nothing.
      if (selected_ < 0) Select(0);
    } else if (word == u"SelectNext") {
      // At the last row the index is out of range, so the selection stays there.
      Select(selected_ + 1);
    } else if (word == u"scrolllist") {
      // The bar's value is the index of the row to show at the top.
      ScrollRows(GetScrollPos());
    }
  }
  return result;
}

void ReadListProperties(GUIList* control, TiXmlElement* element, const std::u16string& layoutName) {
  if (!control || !element) return;
  for (TiXmlElement* child = element->FirstChildElement("Property"); child;
       child = child->NextSiblingElement("Property")) {
    // A Property without the attribute ends the reading, though bars named before it stay set.
    // With several names the last one counts, since SetScrollBar replaces the one before.
    if (!RequireLayoutAttributes(child, layoutName + u" ", {"scrollbar"})) return;
    control->SetScrollBar(WideAttribute(child, "scrollbar"));
  }
}

}  // namespace Vorn
