// The value types of the object model the component libraries speak: result codes,
// class and interface identifiers, counted wide texts (BStr), variants and the argument
// block of a late-bound call. Result codes carry their documented numeric values, so a
// code shown in a text reads the same everywhere.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pxcom {

using HResult = int32_t;

namespace hr {
inline constexpr HResult ok = 0;
inline constexpr HResult falseResult = 1;
inline constexpr HResult notImplemented = static_cast<HResult>(0x80004001);
inline constexpr HResult noInterface = static_cast<HResult>(0x80004002);
inline constexpr HResult pointer = static_cast<HResult>(0x80004003);
inline constexpr HResult fail = static_cast<HResult>(0x80004005);
inline constexpr HResult accessDenied = static_cast<HResult>(0x80070005);
inline constexpr HResult outOfMemory = static_cast<HResult>(0x8007000E);
inline constexpr HResult invalidArg = static_cast<HResult>(0x80070057);
inline constexpr HResult moduleNotFound = static_cast<HResult>(0x8007007E);
inline constexpr HResult procNotFound = static_cast<HResult>(0x8007007F);
inline constexpr HResult dllInitFailed = static_cast<HResult>(0x8007045A);
inline constexpr HResult changedMode = static_cast<HResult>(0x80010106);
inline constexpr HResult noAggregation = static_cast<HResult>(0x80040110);
inline constexpr HResult classNotAvailable = static_cast<HResult>(0x80040111);
inline constexpr HResult classNotRegistered = static_cast<HResult>(0x80040154);
inline constexpr HResult selfRegTypeLib = static_cast<HResult>(0x80040200);
inline constexpr HResult selfRegClass = static_cast<HResult>(0x80040201);
inline constexpr HResult classString = static_cast<HResult>(0x800401F3);
inline constexpr HResult dispUnknownInterface = static_cast<HResult>(0x80020001);
inline constexpr HResult dispMemberNotFound = static_cast<HResult>(0x80020003);
inline constexpr HResult dispParamNotFound = static_cast<HResult>(0x80020004);
inline constexpr HResult dispTypeMismatch = static_cast<HResult>(0x80020005);
inline constexpr HResult dispUnknownName = static_cast<HResult>(0x80020006);
inline constexpr HResult dispNoNamedArgs = static_cast<HResult>(0x80020007);
inline constexpr HResult dispBadVarType = static_cast<HResult>(0x80020008);
inline constexpr HResult dispBadIndex = static_cast<HResult>(0x8002000B);
inline constexpr HResult dispBadParamCount = static_cast<HResult>(0x8002000E);
inline constexpr HResult typeRegistryAccess = static_cast<HResult>(0x8002801C);
inline constexpr HResult typeLibNotRegistered = static_cast<HResult>(0x8002801D);
}  // namespace hr

inline bool succeeded(HResult h) {
  return h >= 0;
}
// The code's symbolic name ("DISP_E_BADPARAMCOUNT"), or "" for a code without one.
const char* resultName(HResult h);

struct Guid {
  uint32_t d1 = 0;
  uint16_t d2 = 0, d3 = 0;
  uint8_t d4[8] = {};
  bool operator==(const Guid&) const = default;
};

// "{D52D7450-71DE-4D95-BC10-53A6521A74FC}" in either case; nothing for any other form.
std::optional<Guid> parseGuid(std::u16string_view text);
// The registry form: braces, upper-case hex digits.
std::u16string guidText(const Guid& g);

inline constexpr Guid kIidNull{};
inline constexpr Guid kIidUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr Guid kIidClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr Guid kIidDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr Guid kIidProvideClassInfo{
    0xB196B283, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr Guid kIidTypeInfo{0x00020401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// A counted wide text: a 4-byte byte count, the UTF-16 units and a NUL, handed around as
// a pointer to the first unit. A null BStr is the empty text.
using BStr = char16_t*;
// A new BStr holding the text; null when no memory can be had.
BStr bstrAlloc(std::u16string_view text);
void bstrFree(BStr b);
uint32_t bstrLen(const char16_t* b);  // units, without the NUL
std::u16string_view bstrView(const char16_t* b);

// Variant kinds. A by-reference variant (ByRef) points at another variant.
enum class Vt : uint16_t {
  Empty = 0,
  Null = 1,
  I2 = 2,
  I4 = 3,
  R4 = 4,
  R8 = 5,
  BStr = 8,
  Dispatch = 9,
  Error = 10,
  Bool = 11,
  Unknown = 13,
  I1 = 16,
  UI1 = 17,
  UI2 = 18,
  UI4 = 19,
  I8 = 20,
  UI8 = 21,
  ByRef = 0x4000,
};

struct IUnknownLike;

struct Variant {
  Vt vt = Vt::Empty;
  union {
    int8_t i1;
    uint8_t ui1;
    int16_t i2;
    uint16_t ui2;
    int32_t i4;
    uint32_t ui4;
    int64_t i8 = 0;
    uint64_t ui8;
    float r4;
    double r8;
    int16_t boolean;  // -1 true, 0 false
    int32_t error;
    BStr bstr;
    IUnknownLike* object;
    Variant* ref;
  };
};

// A variant holding a new BStr of the text (Empty when no memory can be had).
Variant textVariant(std::u16string_view text);
Variant intVariant(int32_t value);
// Frees what the variant owns (its BStr) and leaves it Empty. References and objects are
// not owned.
void variantClear(Variant& v);
// Converts the variant in place to a BStr, following a reference first (the referenced
// variant stays as it is): integers in decimal, reals in the shortest text that reads
// back the same, Bool as "-1" or "0", Empty as "". Null, errors and objects cannot be
// converted: hr::dispTypeMismatch and the variant is left unchanged. hr::outOfMemory
// when the text cannot be allocated.
HResult variantToText(Variant& v);

// The argument block of a late-bound call: the arguments last first, and the ids of the
// named ones.
struct DispParams {
  Variant* args = nullptr;
  int32_t* namedIds = nullptr;
  uint32_t count = 0;
  uint32_t namedCount = 0;
};
inline constexpr int32_t kDispIdPropertyPut = -3;
inline constexpr int32_t kDispIdUnknown = -1;
// Invoke flags.
inline constexpr uint16_t kDispatchMethod = 1;
inline constexpr uint16_t kDispatchPropertyGet = 2;

}  // namespace pxcom
