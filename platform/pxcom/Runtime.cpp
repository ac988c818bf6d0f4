// Apartments, class creation through the registry, library unloading, calls by name and
// type library registration.
#include "platform/pxcom/Runtime.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/core/Utf.h"
#include "platform/fs/Files.h"
#include "platform/fs/PathMap.h"
#include "platform/fs/Registry.h"
#include "platform/shell/DynLib.h"

namespace pxcom {
namespace {

// Creates classes through the registry and keeps the libraries that serve them. createInstance
// turns a name into an identifier, the identifier into a path and, through LoadModule, the path
// into an entry of g_modules, then asks that library's factory for the object. An entry stays
// until freeUnusedLibraries finds it unused, or goes at once when registerServer loaded it only
// for its call. LoadModule expects its caller to hold g_modulesLock; the apartment count is per
// thread and needs no lock.
struct Apartment {
  int count = 0;
  bool singleThreaded = false;
};
thread_local Apartment t_apartment;

// A library loaded by createInstance or registerServer, known by its host file.
struct Module {
  // Entries are compared by this form, so different Windows spellings of one file share an entry.
  std::string hostFile;
  std::unique_ptr<plat::DynLib> lib;
  DllGetClassObjectFn getClassObject = nullptr;
  // Null when the library has no such export; freeUnusedLibraries then never unloads it.
  DllCanUnloadNowFn canUnloadNow = nullptr;
  ProcessDetachFn detach = nullptr;
};

std::mutex g_modulesLock;
// Holding pointers keeps each Module at its address when the list grows, so the pointer LoadModule
// returns stays valid until its entry is removed.
std::vector<std::unique_ptr<Module>> g_modules;

// The detach function is code inside the library, so it must run before the library is released.
// The caller removes the entry from the list.
void Unload(Module& m) {
  if (m.detach) m.detach();
  m.lib.reset();
}

// The loaded library of that (Windows) path, loading and attaching it when needed.
HResult LoadModule(std::u16string_view winPath, Module** out) {
  const std::string hostFile = plat::DynLib::hostFile(winPath);
  for (auto& m : g_modules) {
    if (m->hostFile == hostFile) {
      *out = m.get();
      return hr::ok;
    }
  }
  // Owned locally until the end, so each early return below also releases the library.
  auto m = std::make_unique<Module>();
  m->hostFile = hostFile;
  m->lib = plat::DynLib::load(winPath);
  if (!m->lib) return hr::moduleNotFound;
  m->getClassObject = m->lib->function<DllGetClassObjectFn>("DllGetClassObject");
  m->canUnloadNow = m->lib->function<DllCanUnloadNowFn>("DllCanUnloadNow");
  m->detach = m->lib->function<ProcessDetachFn>("PX_ProcessDetach");
  auto attach = m->lib->function<ProcessAttachFn>("PX_ProcessAttach");
  // A library that refuses to load is gone again, as after a failed load.
  if (attach && !attach()) return hr::dllInitFailed;
  *out = m.get();
  // Only attached libraries enter the list, which is why Unload may call detach for an entry
  // without asking.
  g_modules.push_back(std::move(m));
  return hr::ok;
}

// Gives "TypeLib\{...}\1.0" for version 1, 0. Callers cut at the last backslash to get the version
// or the library's key, so the version must stay last.
std::u16string VersionKey(const TypeLibDesc& lib) {
  return u"TypeLib\\" + guidText(lib.libid) + u"\\" + plat::asciiToUtf16(std::to_string(lib.majorVersion)) +
         u"." + plat::asciiToUtf16(std::to_string(lib.minorVersion));
}

std::u16string LcidText(uint32_t lcid) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%x", lcid);
  return plat::asciiToUtf16(buf);
}

}  // namespace

// A repeated join returns falseResult and counts, so it needs its own coUninitialize; changedMode
// does not count and must not be balanced.
HResult coInitialize(bool singleThreaded) {
  Apartment& a = t_apartment;
  if (a.count > 0) {
    if (a.singleThreaded != singleThreaded) return hr::changedMode;
    ++a.count;
    return hr::falseResult;
  }
  a.count = 1;
  a.singleThreaded = singleThreaded;
  return hr::ok;
}

void coUninitialize() {
  // Leaving more often than joining stops at zero instead of going negative, which would upset the
  // next join.
  if (t_apartment.count > 0) --t_apartment.count;
}

HResult clsidFromProgId(std::u16string_view progId, Guid* clsid) {
  if (!clsid) return hr::pointer;
  if (progId.empty()) return hr::classString;
  auto text = plat::Registry::readString(plat::Hive::ClassesRoot, std::u16string(progId) + u"\\CLSID", u"");
  // A missing value and one that does not parse end alike, in classString with *clsid untouched.
  auto g = text ? parseGuid(*text) : std::nullopt;
  if (!g) return hr::classString;
  *clsid = *g;
  return hr::ok;
}

HResult createInstance(std::u16string_view classOrProgId, const Guid& iid, void** out) {
  if (!out) return hr::pointer;
  *out = nullptr;
  Guid clsid;
  if (!classOrProgId.empty() && classOrProgId[0] == u'{') {
    auto g = parseGuid(classOrProgId);
    if (!g) return hr::classString;
    clsid = *g;
  } else if (HResult h = clsidFromProgId(classOrProgId, &clsid); !succeeded(h)) {
    return h;
  }
  auto path = plat::Registry::readString(plat::Hive::ClassesRoot,
                                         u"CLSID\\" + guidText(clsid) + u"\\InprocServer32", u"");
  if (!path || path->empty()) return hr::classNotRegistered;

  IClassFactoryLike* factory = nullptr;
  {
    // Held until the factory is there, so no other thread can unload the library in between, and
    // released before CreateInstance, so a constructor may itself call createInstance. The
    // library's attach function and DllGetClassObject do run under this lock and must not call
    // back.
    std::lock_guard<std::mutex> lock(g_modulesLock);
    Module* m = nullptr;
    if (HResult h = LoadModule(*path, &m); !succeeded(h)) return h;
    if (!m->getClassObject) return hr::procNotFound;
    if (HResult h = m->getClassObject(clsid, kIidClassFactory, reinterpret_cast<void**>(&factory));
        !succeeded(h))
      return h;
  }
  HResult h = factory->CreateInstance(nullptr, iid, out);
  factory->Release();
  return h;
}

int freeUnusedLibraries() {
  std::lock_guard<std::mutex> lock(g_modulesLock);
  int unloaded = 0;
  for (auto it = g_modules.begin(); it != g_modules.end();) {
    Module& m = **it;
    if (m.canUnloadNow && m.canUnloadNow() == hr::ok) {
      Unload(m);
      // erase returns the entry after the removed one, so the loop must not advance again here.
      it = g_modules.erase(it);
      ++unloaded;
    } else {
      ++it;
    }
  }
  return unloaded;
}

HResult registerServer(const std::string& hostPath, bool unregister) {
  std::lock_guard<std::mutex> lock(g_modulesLock);
  const std::u16string winPath = plat::PathMap::fromHost(std::filesystem::absolute(hostPath));
  const std::string hostFile = plat::DynLib::hostFile(winPath);
  // Must be found out before LoadModule, which adds the entry and would make the answer always
  // true.
  const bool wasLoaded =
      std::any_of(g_modules.begin(), g_modules.end(), [&](const auto& m) { return m->hostFile == hostFile; });
  Module* m = nullptr;
  if (HResult h = LoadModule(winPath, &m); !succeeded(h)) return h;
  auto call = m->lib->function<DllRegisterServerFn>(unregister ? "DllUnregisterServer" : "DllRegisterServer");
  HResult h = call ? call() : hr::procNotFound;
  if (!wasLoaded) {
    Unload(*m);
    // LoadModule appended the entry and the lock has been held since, so the last one is ours.
    g_modules.pop_back();
  }
  return h;
}

HResult invokeByName(IDispatchLike* object, std::u16string_view name, std::vector<Variant>& args,
                     Variant* result, uint32_t* argErr) {
  if (!object) return hr::pointer;
  // A copy, because the callee wants writable, nul-terminated text and a view promises neither.
  std::u16string n(name);
  char16_t* names[] = {n.data()};
  int32_t id = kDispIdUnknown;
  if (HResult h = object->GetIDsOfNames(kIidNull, names, 1, 0, &id); !succeeded(h)) return h;
  // Invoke takes the last argument first: ("a", 2) is passed as (2, "a"). The order is restored
  // after the call whatever its result, so the caller finds its arguments in place.
  std::reverse(args.begin(), args.end());
  DispParams params{args.data(), nullptr, static_cast<uint32_t>(args.size()), 0};
  // Turned round below: with three arguments, 0 becomes 2. The index means something only when
  // Invoke fails because of an argument.
  uint32_t err = 0;
  HResult h = object->Invoke(id, kIidNull, 0, kDispatchMethod, &params, result, nullptr, &err);
  std::reverse(args.begin(), args.end());
  // Invoke counts the error index from the last argument; give it first first.
  if (argErr) *argErr = err < args.size() ? static_cast<uint32_t>(args.size()) - 1 - err : err;
  return h;
}

HResult registerTypeLib(const TypeLibDesc& lib, const InterfaceDesc* const* interfaces, size_t count,
                        std::u16string_view modulePath) {
  using plat::Hive;
  using plat::Registry;
  const std::u16string key = VersionKey(lib);
  // "C:\app\x.dll" gives "C:\app\"; a path without a backslash gives an empty folder, because npos
  // + 1 is 0.
  std::u16string folder(modulePath.substr(0, modulePath.find_last_of(u'\\') + 1));
  // Drops the final backslash except for a drive root: "C:\" has three characters and would mean
  // something else without it.
  if (folder.size() > 3 && folder.back() == u'\\') folder.pop_back();
  // The chain stops at the first failed write; keys written before it remain.
  bool ok = Registry::writeString(Hive::ClassesRoot, key, u"", lib.help) &&
            Registry::writeString(Hive::ClassesRoot, key + u"\\FLAGS", u"", u"0") &&
            Registry::writeString(Hive::ClassesRoot, key + u"\\" + LcidText(lib.lcid) + u"\\win32", u"",
                                  modulePath) &&
            Registry::writeString(Hive::ClassesRoot, key + u"\\HELPDIR", u"", folder);
  const std::u16string version = key.substr(key.find_last_of(u'\\') + 1);
  for (size_t i = 0; ok && i < count; ++i) {
    const std::u16string itf = u"Interface\\" + guidText(interfaces[i]->iid);
    ok = Registry::writeString(Hive::ClassesRoot, itf, u"", interfaces[i]->name) &&
         Registry::writeString(Hive::ClassesRoot, itf + u"\\TypeLib", u"", guidText(lib.libid)) &&
         Registry::writeString(Hive::ClassesRoot, itf + u"\\TypeLib", u"Version", version);
  }
  return ok ? hr::ok : hr::typeRegistryAccess;
}

HResult unregisterTypeLib(const TypeLibDesc& lib, const InterfaceDesc* const* interfaces, size_t count) {
  using plat::Hive;
  using plat::Registry;
  const std::u16string key = VersionKey(lib);
  if (!Registry::keyExists(Hive::ClassesRoot, key)) return hr::typeRegistryAccess;
  if (!Registry::deleteTree(Hive::ClassesRoot, key)) return hr::typeRegistryAccess;
  const std::u16string libKey = key.substr(0, key.find_last_of(u'\\'));
  // The library's own key goes only when no other version is left under it.
  if (Registry::subkeys(Hive::ClassesRoot, libKey).empty() &&
      !Registry::deleteTree(Hive::ClassesRoot, libKey))
    return hr::typeRegistryAccess;
  for (size_t i = 0; i < count; ++i) {
    // Only interfaces registered by this library.
    const std::u16string itf = u"Interface\\" + guidText(interfaces[i]->iid);
    // The owner is compared as a parsed identifier, so letter case does not matter; a missing or
    // malformed one matches nothing and the interface stays.
    auto owner = Registry::readString(Hive::ClassesRoot, itf + u"\\TypeLib", u"");
    if (owner && parseGuid(*owner) == lib.libid && !Registry::deleteTree(Hive::ClassesRoot, itf))
      return hr::typeRegistryAccess;
  }
  return hr::ok;
}

bool typeLibRegistered(const TypeLibDesc& lib) {
  auto path = plat::Registry::readString(plat::Hive::ClassesRoot,
                                         VersionKey(lib) + u"\\" + LcidText(lib.lcid) + u"\\win32", u"");
  // A registration whose library file has been deleted counts as absent.
  return path && !path->empty() && plat::files::exists(*path);
}

}  // namespace pxcom
