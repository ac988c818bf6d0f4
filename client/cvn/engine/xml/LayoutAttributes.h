// Helpers of the XML data files (screen layouts and their fragments, the cursor list,
// animations): parsing with bounds on size and nesting, the attribute check with its
// error box, the readers of integer, real and flag attributes, and the sink through
// which a data check collects every problem the readers report.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

class TiXmlDocument;
class TiXmlElement;
class TiXmlNode;

namespace Vorn {

// ---- Parsing ----

// Bounds of one parsed text. Real layouts are a few kilobytes and a dozen levels deep;
// the bounds keep a hostile file from exhausting memory or the stack (the parser and
// the tree's destruction recurse once per level).
inline constexpr size_t kMaxXmlBytes = 8u << 20;
inline constexpr int kMaxXmlDepth = 256;

enum class XmlParseResult { kOk, kTooLarge, kTooDeep, kSyntax };

// Parses text (without a terminating zero of its own; parsing stops at an embedded
// zero) into doc after checking the bounds. Anything but kOk leaves doc without use.
XmlParseResult ParseXmlText(TiXmlDocument& doc, std::string_view text);

// The deepest element nesting of an XML text (comments, declarations, character data
// and quoted attribute values skipped), counted only up to limit + 1.
int XmlNestingDepth(std::string_view text, int limit);

// ---- Attributes ----

// True when the element carries every listed attribute. Otherwise the "GUI XML File
// Error" box names the first missing attribute (context + element tag + texts of
// "XMLAttrError_1"/"XMLAttrError_2") and the result is false. A null element gives false
// without a box.
bool RequireLayoutAttributes(const TiXmlElement* element, std::u16string_view context,
                             std::initializer_list<const char*> names);

// The C library's atoi rule (leading blanks, optional sign, digits; anything else ends
// the number; no digits give 0), clamped to the 32-bit range; null gives 0.
int32_t ReadLayoutInt(const char* text);
// The atof rule; a value that is not finite (an overflowing exponent, "inf", "nan")
// reads as 0.
double ReadLayoutReal(const char* text);

// Attribute readers; an absent attribute gives `absent`.
int32_t IntAttribute(const TiXmlElement* element, const char* name, int32_t absent = 0);
double RealAttribute(const TiXmlElement* element, const char* name, double absent = 0.0);
// True when the value is exactly "true".
bool FlagAttribute(const TiXmlElement* element, const char* name);
// The value converted from the ANSI code page; empty when absent.
std::u16string WideAttribute(const TiXmlElement* element, const char* name);
// The value converted from UTF-8; empty when absent.
std::u16string Utf8Attribute(const TiXmlElement* element, const char* name);

// ---- Problems ----

// One problem a reader reported: where (the context it was given, usually the layout
// name), the element's tag and line (0 when unknown), and the text it showed or logged.
struct LayoutProblem {
  std::u16string where;
  std::string element;
  int line = 0;
  std::u16string text;
};
using LayoutProblemSink = std::function<void(const LayoutProblem&)>;

// Installs the sink that receives every problem from now on (an empty function removes
// it). The readers show their boxes and write their log lines whether or not a sink is
// installed; the data check installs one to list the problems with their elements.
void SetLayoutProblemSink(LayoutProblemSink sink);
void ReportLayoutProblem(std::u16string_view where, const TiXmlNode* element, std::u16string_view text);

}  // namespace Vorn
