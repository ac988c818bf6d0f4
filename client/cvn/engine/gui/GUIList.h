// The list: a vertical list of rows built from an item template, a small layout whose
// placeholders ("$list.name", "$index", "$listitem.text", "$listitem.imgfile",
// "$list.width" and the image rectangle's "$listitem.imgleft/top/right/bottom") are
// filled per item and which is loaded under the list for every item. Rows share the
// first row's height and are stacked from the top; the list's scroll bar (a child named
// in the layout) scrolls the rows that do not fit. A press on a row selects it; the list
// posts "Select <row>", "UnSelect <row>", "<list> Change" and "<list> LB DClick".
//
// A template that cannot be read or used gives way to the built-in one ("GUIList
// Standard XML"). Only the rows in view are drawn, so a frame costs the same however
// many rows lie outside it. Items added by AppendItem get their row only when it first
// comes into view (or GetItem asks for it): a list that takes many lines between two
// frames (the chat) builds only the rows somebody sees.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "client/cvn/engine/gui/GUIPlane.h"

class TiXmlElement;

namespace Vorn {

class GUIScrollBar;

struct ItemRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const ItemRect&) const = default;
};

// Characters [first, end) of a row's labels drawn in one colour.
struct GlyphSpan {
  int32_t first = 0, end = 0;
  int32_t red = 0, green = 0, blue = 0;
};

// What rebuilds one row.
struct GUIListItem {
  std::u16string text;
  std::u16string imageFile;
  ItemRect rect;  // all 0 when none was given
  std::u16string data;
  bool deferred = false;  // added by AppendItem: its row is built when it is needed
  bool coloured = false;  // SetItemColor was called: the row takes (red, green, blue)
  int32_t red = 255, green = 255, blue = 255;
  std::vector<GlyphSpan> glyphSpans;
};

class GUIList : public GUIPlane {
 public:
  static constexpr char16_t kStandardTemplateName[] = u"GUIList Standard XML";

  // Reads the item template through the package; an unreadable or unusable one is
  // replaced by the built-in template (after the loader's error box when it is unusable).
  explicit GUIList(const std::u16string& templateFile);
  ~GUIList() override;

  void SetWidth(uint32_t w) override;
  void SetHeight(uint32_t h) override;
  void Draw() override;

  // Loads a row for the item; null when the row is not found after the load.
  virtual SceneNode* AddItem(const std::u16string& text, const std::u16string& imageFile = {},
                             const ItemRect* rect = nullptr);
  // Adds an item whose row is built when it first comes into view or is asked for; its
  // index, or -1 when the template builds no row (nothing is added then).
  int32_t AppendItem(const std::u16string& text);
  int32_t AppendItem(GUIListItem item);
  // AppendItem for each, in order, with the scroll bar set once at the end; the number
  // added (they stop at the first the template builds no row for).
  int32_t AppendItems(std::vector<GUIListItem> items);
  // The row's colour and coloured characters of its labels, kept with the item so that a
  // row built later (or again) shows them. Out-of-range indices are ignored.
  void SetItemColor(int32_t index, int32_t r, int32_t g, int32_t b);
  void SetItemGlyphColor(int32_t index, int32_t first, int32_t end, int32_t r, int32_t g, int32_t b);
  // Out-of-range indices are ignored.
  virtual void RemoveItem(int32_t index);
  virtual void Clear();
  // -1 (or any negative index) selects nothing; an index past the rows changes nothing.
  virtual SceneNode* Select(int32_t index);
  virtual SceneNode* GetItem(int32_t index) const;
  virtual std::u16string GetItemText(int32_t index) const;
  virtual void SetItemData(int32_t index, const std::u16string& data);
  virtual std::u16string GetItemData(int32_t index) const;
  int32_t GetSelected() const { return selected_; }
  int32_t GetItemCount() const { return int32_t(rows_.size()); }

  // Binds the list to its child scroll bar of that name ("<name> Value Change" lays the
  // rows out again); a bar moved out to the list's parent stays bound.
  void SetScrollBar(const std::u16string& name);
  GUIScrollBar* GetScrollBar() const;
  // The scroll bar's value (0 without one); Scroll moves it by a delta.
  int32_t GetScrollPos() const;
  void Scroll(int32_t delta);

  const std::u16string& GetTemplateName() const { return templateName_; }
  const std::u16string& GetRowNamePattern() const { return rowPattern_; }
  const std::vector<GUIListItem>& Items() const { return items_; }

  // The listener part: Enable also shows image "0"; neither stops events.
  EventBase* Enable() override;
  EventBase* Disable() override;
  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override;

 private:
  // Where a row should be; a row not built yet takes it when it is built.
  struct Row {
    std::u16string name;  // empty until built
    bool built = false;
    bool shown = true;
    int32_t y = 0;
  };

  void UseTemplate(std::string text, const std::u16string& name);
  // Loads the row of item `index` from the template; null when it is not found after.
  SceneNode* LoadRow(size_t index);
  // What a batch of added rows does to the scroll bar, applied once after the batch.
  struct BarChange {
    int64_t more = 0;   // rows that did not fit: the maximum grows by as many
    bool hide = false;  // a row fitted: the bar was hidden
  };
  // Adds an item's row record and places it as the list's stacking rule says; with a
  // batch, the scroll bar's changes are collected instead of made.
  bool AddRow(GUIListItem item, BarChange* batch = nullptr);
  SceneNode* BuildRow(size_t index);
  void BuildRowsInView();
  SceneNode* RowNode(size_t index) const;
  std::u16string RowName(size_t index) const;
  void Colour(SceneNode* row, const GUIListItem& item) const;
  void ScrollRows(int32_t first);
  int32_t RowHeight() const;
  int32_t FirstRowY() const;
  void Place(size_t index, bool shown, int32_t y);
  void Hide(SceneNode* row);
  void Show(SceneNode* row, int32_t y);

  std::vector<Row> rows_;  // in item order
  bool unbuiltInView_ = false;
  int32_t firstRowHeight_ = -1;  // of the first row built from the template; -1: none yet
  int32_t firstRowY_ = 0;
  std::u16string rowPattern_;
  std::string template_;
  std::u16string templateName_;
  std::u16string scrollName_;
  mutable GUIScrollBar* bar_ = nullptr;  // found by name when the trees were as counted
  mutable uint64_t barFoundAt_ = UINT64_MAX;
  int32_t selected_ = -1;
  std::vector<GUIListItem> items_;
  // What a frame draws: the children less the rows the list keeps hidden.
  std::vector<SceneNode*> drawn_;
  std::unordered_set<const SceneNode*> rowNodes_;
  bool drawnStale_ = true;
  const void* drawnFrom_ = nullptr;
  size_t drawnFromSize_ = 0;
};

// The layout's List Property: scrollbar (required). An incomplete Property ends the
// reading.
void ReadListProperties(GUIList* control, TiXmlElement* element, const std::u16string& layoutName);

}  // namespace Vorn
