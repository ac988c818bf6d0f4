// The interfaces of the object model: tables of operations with the object first, in
// declaration order (the slot order), shared by every module the same compiler builds.
// Objects count their references; nobody deletes them through these interfaces.
#pragma once

#include <cstdint>

#include "platform/pxcom/Types.h"

namespace pxcom {

struct IUnknownLike {
  virtual HResult QueryInterface(const Guid& iid, void** out) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;
};

enum class TypeKind : uint16_t { Interface, Dispatch, CoClass };

// What a type-information object tells about its type.
struct TypeAttr {
  Guid guid;
  TypeKind kind = TypeKind::Dispatch;
  uint32_t lcid = 0;
  uint16_t functionCount = 0;
  uint16_t implementedCount = 0;  // interfaces a class implements
  uint16_t majorVersion = 0, minorVersion = 0;
};

// One method: its dispatch id, name, the names of its parameters (the [in] ones, then
// the [out, retval] one) and its help text.
struct FuncInfo {
  int32_t id = 0;
  const char16_t* name = u"";
  const char16_t* const* params = nullptr;
  uint16_t paramCount = 0;
  uint16_t inCount = 0;
  const char16_t* help = u"";
};

struct ITypeInfoLite : IUnknownLike {
  virtual HResult GetTypeAttr(TypeAttr* out) = 0;
  // hr::dispBadIndex past the last function.
  virtual HResult GetFuncInfo(uint32_t index, FuncInfo* out) = 0;
  // The first name is a method (compared without regard to case), the others its
  // parameters; an unknown name gets kDispIdUnknown and hr::dispUnknownName.
  virtual HResult GetIDsOfNames(char16_t** names, uint32_t count, int32_t* ids) = 0;
  // Name and help text of a method, or of the type itself for kDispIdUnknown.
  virtual HResult GetDocumentation(int32_t id, BStr* name, BStr* help) = 0;
  // The type information of an interface a class implements.
  virtual HResult GetImplementedType(uint32_t index, ITypeInfoLite** out) = 0;
};

struct ExcepInfo {
  uint16_t code = 0;
  BStr source = nullptr;
  BStr description = nullptr;
  HResult scode = 0;
};

struct IDispatchLike : IUnknownLike {
  virtual HResult GetTypeInfoCount(uint32_t* count) = 0;
  virtual HResult GetTypeInfo(uint32_t index, uint32_t lcid, ITypeInfoLite** out) = 0;
  virtual HResult GetIDsOfNames(const Guid& iid, char16_t** names, uint32_t count, uint32_t lcid,
                                int32_t* ids) = 0;
  virtual HResult Invoke(int32_t id, const Guid& iid, uint32_t lcid, uint16_t flags, DispParams* params,
                         Variant* result, ExcepInfo* excepInfo, uint32_t* argErr) = 0;
};

struct IClassFactoryLike : IUnknownLike {
  virtual HResult CreateInstance(IUnknownLike* outer, const Guid& iid, void** out) = 0;
  virtual HResult LockServer(bool lock) = 0;
};

struct IProvideClassInfoLike : IUnknownLike {
  virtual HResult GetClassInfo(ITypeInfoLite** out) = 0;
};

// Marks an entry point a component library exports: PXCOM_EXPORT HResult DllCanUnloadNow();
#define PXCOM_EXPORT extern "C" __attribute__((visibility("default")))

// The entry points a component library exports.
using DllGetClassObjectFn = HResult (*)(const Guid& clsid, const Guid& iid, void** out);
using DllCanUnloadNowFn = HResult (*)();
using DllRegisterServerFn = HResult (*)();
// Stand-ins for the library's load and unload notifications: the host calls the first
// right after loading (0: the library refuses, and is unloaded again) and the second
// right before unloading. Both are optional.
using ProcessAttachFn = int (*)();
using ProcessDetachFn = void (*)();

}  // namespace pxcom
