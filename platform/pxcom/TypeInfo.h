// Type information built in code: a module describes its type library, interfaces and
// classes with tables, and these objects answer questions about them.
#pragma once

#include <cstdint>

#include "platform/pxcom/Interfaces.h"

namespace pxcom {

struct TypeLibDesc {
  Guid libid;
  const char16_t* name;
  const char16_t* help;
  uint16_t majorVersion, minorVersion;
  uint32_t lcid;
};

struct InterfaceDesc {
  Guid iid;
  const char16_t* name;
  const char16_t* help;
  const FuncInfo* funcs;
  uint16_t funcCount;
};

struct ClassDesc {
  Guid clsid;
  const char16_t* name;
  const char16_t* help;
  const InterfaceDesc* defaultInterface;
};

// New type-information objects (holding one reference) for an interface or a class of
// the library; they copy what they describe. Null when no memory can be had.
ITypeInfoLite* newTypeInfo(const TypeLibDesc& lib, const InterfaceDesc& itf);
ITypeInfoLite* newTypeInfo(const TypeLibDesc& lib, const ClassDesc& cls);

// The method of the table whose name matches without regard to case; null when none does.
const FuncInfo* findMethod(const InterfaceDesc& itf, std::u16string_view name);
const FuncInfo* findMethod(const InterfaceDesc& itf, int32_t id);

}  // namespace pxcom
