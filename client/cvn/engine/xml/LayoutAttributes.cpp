// Helpers of the XML data files.
#include "client/cvn/engine/xml/LayoutAttributes.h"

#include <tinyxml.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "platform/text/Numbers.h"

namespace Vorn {

namespace {

LayoutProblemSink& Sink() {
  static LayoutProblemSink sink;
  return sink;
}

bool StartsWith(std::string_view text, size_t at, std::string_view prefix) {
  return text.size() - at >= prefix.size() && text.compare(at, prefix.size(), prefix) == 0;
}

bool StartsWithNoCase(std::string_view text, size_t at, std::string_view prefix) {
  if (text.size() - at < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != prefix[i]) return false;
  return true;
}

// Where the parser's element names may start: letters, '_' and every byte from 127 up.
bool NameStart(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 127 || std::isalpha(u) || c == '_';
}

}  // namespace

// The scan follows the parser's own reading: comments, character data, declarations
// and unknown tags are skipped as the parser skips them, and quoted values inside a
// start tag as well. Where the two could part (a stray quote, an unterminated
// construct), the parser stops with an error at that point, so stopping the scan there
// never undercounts what the parser builds.
int XmlNestingDepth(std::string_view text, int limit) {
  int depth = 0, deepest = 0;
  size_t i = 0;
  const size_t n = text.size();
  auto skipTo = [&](std::string_view end, size_t from) {
    const size_t at = text.find(end, from);
    return at == std::string_view::npos ? n : at + end.size();
  };
  while (i < n) {
    const char c = text[i];
    if (c == '\0') break;  // the parser stops at the first zero byte
    if (c != '<') {
      ++i;
      continue;
    }
    if (StartsWith(text, i, "<!--")) {
      i = skipTo("-->", i + 4);
    } else if (StartsWith(text, i, "<![CDATA[")) {
      i = skipTo("]]>", i + 9);
    } else if (StartsWithNoCase(text, i, "<?xml") ||
               (i + 1 < n && !NameStart(text[i + 1]) && text[i + 1] != '/')) {
      i = skipTo(">", i + 1);  // declarations and unknown tags end at the next '>'
    } else if (i + 1 < n && text[i + 1] == '/') {
      if (depth > 0) --depth;
      i = skipTo(">", i + 2);
    } else if (i + 1 >= n) {
      break;
    } else {
      // A start tag: find its '>' outside quoted values.
      size_t j = i + 1;
      char quote = 0;
      for (; j < n && text[j] != '\0'; ++j) {
        const char d = text[j];
        if (quote) {
          if (d == quote) quote = 0;
        } else if (d == '"' || d == '\'') {
          quote = d;
        } else if (d == '>') {
          break;
        }
      }
      if (j >= n || text[j] != '>') break;  // unterminated: the parser fails here
      if (text[j - 1] != '/') {
        ++depth;
        if (depth > deepest) deepest = depth;
        if (deepest > limit) return deepest;
      }
      i = j + 1;
    }
  }
  return deepest;
}

XmlParseResult ParseXmlText(TiXmlDocument& doc, std::string_view text) {
  if (text.size() > kMaxXmlBytes) return XmlParseResult::kTooLarge;
  const size_t zero = text.find('\0');
  if (zero != std::string_view::npos) text = text.substr(0, zero);
  if (XmlNestingDepth(text, kMaxXmlDepth) > kMaxXmlDepth) return XmlParseResult::kTooDeep;
  // The parser steps over a whole UTF-8 sequence from its lead byte, so a text ending in
  // a cut sequence would take it past the terminating zero: zeros follow the text.
  std::string copy(text);
  copy.append(4, '\0');
  doc.Parse(copy.c_str());
  return doc.Error() ? XmlParseResult::kSyntax : XmlParseResult::kOk;
}

bool RequireLayoutAttributes(const TiXmlElement* element, std::u16string_view context,
                             std::initializer_list<const char*> names) {
  if (!element) return false;
  for (const char* name : names) {
    if (element->Attribute(name)) continue;
    std::u16string text(context);
    text += AnsiToWide(element->Value());
    text += u" ";
    text += GetLanguageTable().GetText(u"XMLAttrError_1");
    text += u" '";
    text += AnsiToWide(name);
    text += u"' ";
    text += GetLanguageTable().GetText(u"XMLAttrError_2");
    ReportLayoutProblem(context, element, text);
    ShowErrorBox(text, u"GUI XML File Error");
    return false;
  }
  return true;
}

int32_t ReadLayoutInt(const char* text) {
  return text ? plat::atoi(text) : 0;
}

double ReadLayoutReal(const char* text) {
  if (!text) return 0.0;
  // A number of the data is a few characters long; reading a bounded prefix keeps an
  // absurdly long one from costing time.
  constexpr size_t kMaxNumberText = 400;
  const double value = plat::atof(std::string_view(text, strnlen(text, kMaxNumberText)));
  return std::isfinite(value) ? value : 0.0;
}

int32_t IntAttribute(const TiXmlElement* element, const char* name, int32_t absent) {
  const char* v = element ? element->Attribute(name) : nullptr;
  return v ? ReadLayoutInt(v) : absent;
}

double RealAttribute(const TiXmlElement* element, const char* name, double absent) {
  const char* v = element ? element->Attribute(name) : nullptr;
  return v ? ReadLayoutReal(v) : absent;
}

bool FlagAttribute(const TiXmlElement* element, const char* name) {
  const char* v = element ? element->Attribute(name) : nullptr;
  return v && std::string_view(v) == "true";
}

std::u16string WideAttribute(const TiXmlElement* element, const char* name) {
  const char* v = element ? element->Attribute(name) : nullptr;
  return v ? NarrowToWide(v) : std::u16string();
}

std::u16string Utf8Attribute(const TiXmlElement* element, const char* name) {
  const char* v = element ? element->Attribute(name) : nullptr;
  return v ? Utf8ToWide(v) : std::u16string();
}

void SetLayoutProblemSink(LayoutProblemSink sink) {
  Sink() = std::move(sink);
}

void ReportLayoutProblem(std::u16string_view where, const TiXmlNode* element, std::u16string_view text) {
  if (!Sink()) return;
  LayoutProblem p;
  p.where = std::u16string(where);
  if (element) {
    p.element = element->Value();
    p.line = element->Row() > 0 ? element->Row() : 0;
  }
  p.text = std::u16string(text);
  Sink()(p);
}

}  // namespace Vorn
