// Pages and frames of a web control.
#include "webpanel/webctrl/WebDocument.h"

#include <cstring>
#include <new>
#include <string>

#include "platform/text/Case.h"
#include "platform/text/CodePage.h"

namespace pnweb {

namespace {

// A null text counts as empty, so the methods below accept null names and values.
std::u16string wide(const char* text) {
  return text ? plat::fromCodePage(text) : std::u16string();
}

// A new narrow text for the caller (freed with FreeString).
char* handOut(std::u16string_view text) {
  const std::string narrow = plat::toCodePage(text);
  // One extra char holds the terminator: "abc" takes 4. The array form of new must match the
  // delete[] in FreeString. Null is returned when memory runs out.
  char* out = new (std::nothrow) char[narrow.size() + 1];
  if (out) std::memcpy(out, narrow.c_str(), narrow.size() + 1);
  return out;
}

}  // namespace

// page must not be null, since the methods use it unchecked; each creator tests it first. host_ is
// only kept and handed on to frame documents.
WebDocument::WebDocument(IPNWebCtrl* host, std::unique_ptr<plat::web::Document> page)
    : host_(host), page_(std::move(page)) {}

char* WebDocument::GetTitle() {
  return handOut(page_->title());
}

int32_t WebDocument::GetFrameCount() {
  const int32_t n = page_->frameCount();
  // A negative count becomes 0, so the frame loop and the index check need no case of their own.
  return n < 0 ? 0 : n;
}

IPNWebDocument* WebDocument::FindFrameByTitle(const char* title) {
  const std::u16string wanted = wide(title);
  std::unique_ptr<plat::web::Document> match;
  for (int32_t i = 0, n = GetFrameCount(); i < n; ++i) {
    std::unique_ptr<plat::web::Document> frame = page_->frame(i);
    // The search goes on after a hit, so the last match wins: with frames "Menu" and "menu",
    // asking for "MENU" gives the second. A null title matches a frame whose title is empty.
    if (frame && plat::equalsNoCase(frame->title(), wanted)) match = std::move(frame);
  }
  if (!match) return nullptr;
  return new (std::nothrow) WebDocument(host_, std::move(match));
}

IPNWebDocument* WebDocument::GetFrame(int32_t index) {
  if (index < 0 || index >= GetFrameCount()) return nullptr;
  std::unique_ptr<plat::web::Document> frame = page_->frame(index);
  if (!frame) return nullptr;
  return new (std::nothrow) WebDocument(host_, std::move(frame));
}

char* WebDocument::GetElementHtml(const char* name) {
  std::optional<std::u16string> html = page_->innerHtml(wide(name));
  // Null means that the engine gave no content, while empty content comes back as an empty string
  // that still has to be freed.
  return html ? handOut(*html) : nullptr;
}

void WebDocument::SetElementText(const char* name, const char* text) {
  page_->setInnerText(wide(name), wide(text));
}

bool WebDocument::GetElementAttribute(const char* name, const char* attribute, pxcom::Variant* value) {
  std::optional<std::u16string> text = page_->attribute(wide(name), wide(attribute));
  if (!text) return false;
  // A null value turns the call into a plain test for the attribute. When the attribute is absent,
  // *value is left untouched.
  if (value) *value = pxcom::textVariant(*text);
  return true;
}

bool WebDocument::SetElementAttribute(const char* name, const char* attribute, pxcom::Variant value) {
  // The name must match exactly one element; with none or several, nothing is changed.
  if (page_->elementCount(wide(name)) != 1) return false;
  // The value is set as text; one that has no text form leaves the attribute alone.
  pxcom::Variant text = value;
  // A string is copied first, because the clear below frees what text holds and the caller's own
  // string must survive it.
  if (text.vt == pxcom::Vt::BStr)
    text = pxcom::textVariant(pxcom::bstrView(value.bstr));
  else if (pxcom::variantToText(text) != pxcom::hr::ok)
    return false;
  const bool set = page_->setAttribute(wide(name), wide(attribute), pxcom::bstrView(text.bstr));
  // Runs whether or not the attribute was set, so the text made above is freed on both outcomes.
  pxcom::variantClear(text);
  return set;
}

void WebDocument::AttachUIHandler() {
  page_->attachUiHandler();
}

void WebDocument::FreeString(char* text) {
  delete[] text;
}

void WebDocument::Release() {
  // There is no count: one Release ends the object and the page it owns. Frame documents obtained
  // from it are separate objects and need their own Release.
  delete this;
}

}  // namespace pnweb
