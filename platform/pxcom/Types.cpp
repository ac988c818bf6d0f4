// Result names, identifiers, counted texts and variant conversion.
#include "platform/pxcom/Types.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/core/Utf.h"

namespace pxcom {

// Implements the value types: names for result codes, identifiers to and from text, counted texts,
// and variants that may own such a text. A BStr points past its hidden byte count, so bstrAlloc,
// bstrLen and bstrFree must agree on that layout, and a pointer from elsewhere must not be given
// to them. Variants build on these: textVariant and variantToText allocate a BStr that
// variantClear later frees. variantToText takes the text of other kinds from TextOf and changes
// the variant only once the new text exists.
const char* resultName(HResult h) {
  struct Name {
    HResult code;
    const char* name;
  };
  static const Name names[] = {
      {hr::ok, "S_OK"},
      {hr::falseResult, "S_FALSE"},
      {hr::notImplemented, "E_NOTIMPL"},
      {hr::noInterface, "E_NOINTERFACE"},
      {hr::pointer, "E_POINTER"},
      {hr::fail, "E_FAIL"},
      {hr::accessDenied, "E_ACCESSDENIED"},
      {hr::outOfMemory, "E_OUTOFMEMORY"},
      {hr::invalidArg, "E_INVALIDARG"},
      {hr::moduleNotFound, "ERROR_MOD_NOT_FOUND"},
      {hr::procNotFound, "ERROR_PROC_NOT_FOUND"},
      {hr::dllInitFailed, "ERROR_DLL_INIT_FAILED"},
      {hr::changedMode, "RPC_E_CHANGED_MODE"},
      {hr::noAggregation, "CLASS_E_NOAGGREGATION"},
      {hr::classNotAvailable, "CLASS_E_CLASSNOTAVAILABLE"},
      {hr::classNotRegistered, "REGDB_E_CLASSNOTREG"},
      {hr::selfRegTypeLib, "SELFREG_E_TYPELIB"},
      {hr::selfRegClass, "SELFREG_E_CLASS"},
      {hr::classString, "CO_E_CLASSSTRING"},
      {hr::dispUnknownInterface, "DISP_E_UNKNOWNINTERFACE"},
      {hr::dispMemberNotFound, "DISP_E_MEMBERNOTFOUND"},
      {hr::dispParamNotFound, "DISP_E_PARAMNOTFOUND"},
      {hr::dispTypeMismatch, "DISP_E_TYPEMISMATCH"},
      {hr::dispUnknownName, "DISP_E_UNKNOWNNAME"},
      {hr::dispNoNamedArgs, "DISP_E_NONAMEDARGS"},
      {hr::dispBadVarType, "DISP_E_BADVARTYPE"},
      {hr::dispBadIndex, "DISP_E_BADINDEX"},
      {hr::dispBadParamCount, "DISP_E_BADPARAMCOUNT"},
      {hr::typeRegistryAccess, "TYPE_E_REGISTRYACCESS"},
      {hr::typeLibNotRegistered, "TYPE_E_LIBNOTREGISTERED"},
  };
  for (const Name& n : names)
    if (n.code == h) return n.name;
  return "";
}

std::optional<Guid> parseGuid(std::u16string_view text) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  if (text.size() != 38 || text[0] != u'{' || text[37] != u'}') return std::nullopt;
  uint8_t bytes[16];
  size_t n = 0;
  for (size_t i = 1; i < 37;) {
    // The dashes stand at 9, 14, 19 and 24. The groups between them have even lengths, so reading
    // two digits at a time never straddles a dash, and the 32 digits fill the 16 bytes exactly.
    if (i == 9 || i == 14 || i == 19 || i == 24) {
      if (text[i] != u'-') return std::nullopt;
      ++i;
      continue;
    }
    auto nib = [](char16_t c) -> int {
      if (c >= u'0' && c <= u'9') return c - u'0';
      if (c >= u'a' && c <= u'f') return c - u'a' + 10;
      if (c >= u'A' && c <= u'F') return c - u'A' + 10;
      return -1;
    };
    int hi = nib(text[i]), lo = nib(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes[n++] = static_cast<uint8_t>(hi << 4 | lo);
    i += 2;
  }
  Guid g;
  // The first three fields are numbers written highest byte first, so "D52D7450" gives the bytes
  // D5 2D 74 50 and d1 = 0xD52D7450 on a host of either byte order. The cast comes before the
  // shift because a byte moved up by 24 bits may not fit an int.
  g.d1 = static_cast<uint32_t>(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
  g.d2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
  g.d3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
  // The last eight bytes are a plain array and stay in text order.
  std::memcpy(g.d4, bytes + 8, 8);
  return g;
}

std::u16string guidText(const Guid& g) {
  // The text takes 38 characters and a NUL, 39 in all.
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.d1, g.d2, g.d3,
                g.d4[0], g.d4[1], g.d4[2], g.d4[3], g.d4[4], g.d4[5], g.d4[6], g.d4[7]);
  return plat::asciiToUtf16(buf);
}

BStr bstrAlloc(std::u16string_view text) {
  // At this limit the text takes 0x7FFFFFFE bytes, so neither the 32-bit count nor the block size
  // with its 6 extra bytes can overflow.
  if (text.size() > 0x3FFFFFFF) return nullptr;
  const uint32_t bytes = static_cast<uint32_t>(text.size() * sizeof(char16_t));
  // For "abc" the count is 6 and the block is 4 + 6 + 2 = 12 bytes.
  auto* block = static_cast<uint8_t*>(std::malloc(sizeof(uint32_t) + bytes + sizeof(char16_t)));
  if (!block) return nullptr;
  std::memcpy(block, &bytes, sizeof bytes);
  auto* units = reinterpret_cast<char16_t*>(block + sizeof(uint32_t));
  // An empty view may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (bytes) std::memcpy(units, text.data(), bytes);
  units[text.size()] = 0;
  return units;
}

void bstrFree(BStr b) {
  // The allocation begins at the count, four bytes before the pointer handed around.
  if (b) std::free(reinterpret_cast<uint8_t*>(b) - sizeof(uint32_t));
}

// Reads the stored count instead of looking for a NUL, so a text with NULs inside keeps its full
// length.
uint32_t bstrLen(const char16_t* b) {
  if (!b) return 0;
  uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<const uint8_t*>(b) - sizeof(uint32_t), sizeof bytes);
  return bytes / sizeof(char16_t);
}

std::u16string_view bstrView(const char16_t* b) {
  return b ? std::u16string_view(b, bstrLen(b)) : std::u16string_view();
}

Variant textVariant(std::u16string_view text) {
  Variant v;
  // vt becomes BStr only when there is a text to own; otherwise the variant stays Empty.
  if (BStr b = bstrAlloc(text)) {
    v.vt = Vt::BStr;
    v.bstr = b;
  }
  return v;
}

Variant intVariant(int32_t value) {
  Variant v;
  v.vt = Vt::I4;
  v.i4 = value;
  return v;
}

void variantClear(Variant& v) {
  if (v.vt == Vt::BStr) bstrFree(v.bstr);
  v.vt = Vt::Empty;
  v.i8 = 0;
}

namespace {

// The value keeps its own type up to to_chars. A float 0.1 thus gives "0.1"; widened to double
// first, it would show the extra digits of its inexact value.
template <class T>
std::string Decimal(T value) {
  char buf[40];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

// The text of a value that is not a BStr; nothing when it has none.
std::optional<std::string> TextOf(const Variant& v) {
  switch (v.vt) {
    case Vt::Empty:
      return std::string();
    case Vt::I1:
      return Decimal(v.i1);
    case Vt::UI1:
      return Decimal(v.ui1);
    case Vt::I2:
      return Decimal(v.i2);
    case Vt::UI2:
      return Decimal(v.ui2);
    case Vt::I4:
      return Decimal(v.i4);
    case Vt::UI4:
      return Decimal(v.ui4);
    case Vt::I8:
      return Decimal(v.i8);
    case Vt::UI8:
      return Decimal(v.ui8);
    case Vt::R4:
      return Decimal(v.r4);
    case Vt::R8:
      return Decimal(v.r8);
    case Vt::Bool:
      return std::string(v.boolean ? "-1" : "0");
    default:
      return std::nullopt;
  }
}

}  // namespace

HResult variantToText(Variant& v) {
  const Variant* src = &v;
  if (v.vt == Vt::ByRef) {
    if (!v.ref) return hr::dispTypeMismatch;
    // One reference is followed. A reference to another reference has no text in TextOf and ends
    // as a type mismatch.
    src = v.ref;
  }
  if (src->vt == Vt::BStr) {
    if (src == &v) return hr::ok;
    // The variant needs a copy of its own, since variantClear will free it while the referenced
    // variant still holds the original.
    BStr copy = bstrAlloc(bstrView(src->bstr));
    if (!copy && src->bstr) return hr::outOfMemory;
    v.vt = Vt::BStr;
    v.bstr = copy;
    return hr::ok;
  }
  std::optional<std::string> text = TextOf(*src);
  if (!text) return hr::dispTypeMismatch;
  // Allocated before v is touched, so a failure leaves v as it was.
  BStr b = bstrAlloc(plat::asciiToUtf16(*text));
  if (!b) return hr::outOfMemory;
  v.vt = Vt::BStr;
  v.bstr = b;
  return hr::ok;
}

}  // namespace pxcom
