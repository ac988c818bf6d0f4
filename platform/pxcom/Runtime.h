// The host side of the object model: apartments per thread, creating a registered class
// by its program identifier or class identifier (registry, library, class factory), the
// check that unloads libraries nobody uses, late-bound calls by name, and the type
// library entries of the registry.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/pxcom/Interfaces.h"
#include "platform/pxcom/TypeInfo.h"

namespace pxcom {

// Enters the calling thread into an apartment: hr::ok the first time, hr::falseResult
// when it already is in one of the same kind, hr::changedMode when it is in the other
// kind. Every success is balanced by one coUninitialize.
HResult coInitialize(bool singleThreaded);
void coUninitialize();

// The class identifier of a program identifier: HKCR\<progId>\CLSID.
HResult clsidFromProgId(std::u16string_view progId, Guid* clsid);

// Creates an object of a registered in-process class, named by program identifier or by
// "{class identifier}": the library is HKCR\CLSID\{...}\InprocServer32 (a Windows path; a
// name ending in ".dll" is looked for with ".so"); it is loaded
// once (and asked to attach), its DllGetClassObject gives the factory, and the factory
// makes the object with the asked interface.
HResult createInstance(std::u16string_view classOrProgId, const Guid& iid, void** out);

// Asks every library loaded by createInstance whether it can be unloaded
// (DllCanUnloadNow) and unloads those that answer hr::ok. Returns how many were unloaded.
int freeUnusedLibraries();

// What a registration tool does: loads the library (a host path), calls its
// DllRegisterServer or DllUnregisterServer, unloads it, and returns the call's result.
HResult registerServer(const std::string& hostPath, bool unregister);

// obj.Name(args...) as a script host makes it: the name's dispatch id, then Invoke with
// the arguments last first. `args` are given first first and may be converted in place.
HResult invokeByName(IDispatchLike* object, std::u16string_view name, std::vector<Variant>& args,
                     Variant* result, uint32_t* argErr = nullptr);

// Registry entries of a type library: HKCR\TypeLib\{libid}\<major.minor> (help text,
// FLAGS, HELPDIR, "<lcid>\win32" = the library file) and HKCR\Interface\{iid} of each
// interface. Unregistering removes exactly those (and the library's key when no other
// version is left). Results are hr::ok or the first failing registry operation's code.
HResult registerTypeLib(const TypeLibDesc& lib, const InterfaceDesc* const* interfaces, size_t count,
                        std::u16string_view modulePath);
HResult unregisterTypeLib(const TypeLibDesc& lib, const InterfaceDesc* const* interfaces, size_t count);
// True when the type library is registered with a library file that exists.
bool typeLibRegistered(const TypeLibDesc& lib);

}  // namespace pxcom
