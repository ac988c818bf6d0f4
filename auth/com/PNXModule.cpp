// The library PNXClientCom: module object, class factory, exported entry points, load and
// unload steps, and its registry entries.
#include "auth/com/PNXModule.h"

#include <atomic>
#include <new>
#include <string>

#include "auth/com/PNXAuthen.h"
#include "auth/com/PNXTypeLib.h"
#include "auth/engine/LogKit.h"
#include "auth/engine/UdpClient.h"
#include "platform/fs/Registry.h"
#include "platform/pxcom/Runtime.h"
#include "platform/shell/CommandLine.h"

using namespace pxcom;

namespace {

struct Module {
  std::atomic<int> lockCount{0};
};
Module* g_module = nullptr;
HResult g_comStart = hr::fail;

class ClassFactory final : public IClassFactoryLike {
 public:
  HResult QueryInterface(const Guid& iid, void** out) override {
    if (!out) return hr::pointer;
    if (iid == kIidUnknown || iid == kIidClassFactory) {
      *out = static_cast<IClassFactoryLike*>(this);
      AddRef();
      return hr::ok;
    }
    *out = nullptr;
    return hr::noInterface;
  }
  // A factory held by a host keeps the library loaded.
  uint32_t AddRef() override {
    PNXModuleLock();
    return 2;
  }
  uint32_t Release() override {
    PNXModuleUnlock();
    return 1;
  }
  HResult CreateInstance(IUnknownLike* outer, const Guid& iid, void** out) override {
    if (!out) return hr::pointer;
    *out = nullptr;
    if (outer) return hr::noAggregation;
    CPNXAuthen* object = nullptr;
    try {
      object = new CPNXAuthen();
    } catch (...) {
      return hr::outOfMemory;
    }
    object->AddRef();
    HResult h = object->QueryInterface(iid, out);
    object->Release();  // the object is gone when the interface was refused
    return h;
  }
  HResult LockServer(bool lock) override {
    lock ? PNXModuleLock() : PNXModuleUnlock();
    return hr::ok;
  }
};
ClassFactory g_factory;

const std::u16string kClsidText = guidText(kClsidCPNXAuthen);
const std::u16string kClassKey = u"CLSID\\" + kClsidText;
constexpr const char16_t* kFriendlyName = u"CPNXAuthen Object";

HResult Set(std::u16string_view key, std::u16string_view name, std::u16string_view value) {
  return plat::Registry::writeString(plat::Hive::ClassesRoot, key, name, value) ? hr::ok : hr::accessDenied;
}

HResult RemoveKey(std::u16string_view key) {
  if (!plat::Registry::keyExists(plat::Hive::ClassesRoot, key)) return hr::ok;
  return plat::Registry::deleteTree(plat::Hive::ClassesRoot, key) ? hr::ok : hr::accessDenied;
}

const InterfaceDesc* const kInterfaces[] = {&kIPNXAuthenDesc};

}  // namespace

void PNXModuleLock() {
  if (g_module) ++g_module->lockCount;
}

void PNXModuleUnlock() {
  if (g_module) --g_module->lockCount;
}

PXCOM_EXPORT int PX_ProcessAttach() {
  // 1. The module object; without it the library refuses to load.
  g_module = new (std::nothrow) Module();
  if (!g_module) return 0;
  // 2. Sockets need no start here.
  // 3. The loading thread joins the multithreaded apartment.
  g_comStart = coInitialize(false);
  // 4. The log kit's statement queue, empty.
  StatementQueue();
  // 5. The cached identity texts start empty.
  ClearIdentityTexts();
  return 1;
}

PXCOM_EXPORT void PX_ProcessDetach() {
  ClearIdentityTexts();
  // The statement queue stays: the log kit's workers read it until the process ends.
  // The apartment is left only when joining it succeeded (not when the thread was
  // already single-threaded).
  if (succeeded(g_comStart)) coUninitialize();
  g_comStart = hr::fail;
  delete g_module;
  g_module = nullptr;
}

PXCOM_EXPORT HResult DllGetClassObject(const Guid& clsid, const Guid& iid, void** out) {
  if (!out) return hr::pointer;
  *out = nullptr;
  if (!(clsid == kClsidCPNXAuthen)) return hr::classNotAvailable;
  return g_factory.QueryInterface(iid, out);
}

PXCOM_EXPORT HResult DllCanUnloadNow() {
  return !g_module || g_module->lockCount == 0 ? hr::ok : hr::falseResult;
}

PXCOM_EXPORT HResult DllRegisterServer() {
  const std::u16string path = plat::moduleFileNameOf(reinterpret_cast<const void*>(&DllRegisterServer));
  const std::u16string progId1 = kProgIdPNXAuthen1, progId = kProgIdPNXAuthen;
  HResult h = hr::ok;
  auto step = [&h](HResult r) {
    if (succeeded(h) && !succeeded(r)) h = r;
    return succeeded(h);
  };
  step(Set(progId1, u"", kFriendlyName)) && step(Set(progId1 + u"\\CLSID", u"", kClsidText)) &&
      step(Set(progId, u"", kFriendlyName)) && step(Set(progId + u"\\CLSID", u"", kClsidText)) &&
      step(Set(progId + u"\\CurVer", u"", progId1)) &&
      // The class key is replaced whole.
      step(RemoveKey(kClassKey)) && step(Set(kClassKey, u"", kFriendlyName)) &&
      step(Set(kClassKey, u"AppID", u"")) && step(Set(kClassKey + u"\\ProgID", u"", progId1)) &&
      step(Set(kClassKey + u"\\VersionIndependentProgID", u"", progId)) &&
      step(plat::Registry::createKey(plat::Hive::ClassesRoot, kClassKey + u"\\Programmable")
               ? hr::ok
               : hr::accessDenied) &&
      step(Set(kClassKey + u"\\InprocServer32", u"", path)) &&
      step(Set(kClassKey + u"\\InprocServer32", u"ThreadingModel", u"apartment")) &&
      step(Set(kClassKey + u"\\TypeLib", u"", guidText(kLibIdPNXClientCom))) &&
      step(registerTypeLib(kPNXClientComLib, kInterfaces, 1, path));
  return h;
}

PXCOM_EXPORT HResult DllUnregisterServer() {
  HResult h = hr::ok;
  for (const std::u16string& key :
       {std::u16string(kProgIdPNXAuthen1), std::u16string(kProgIdPNXAuthen), kClassKey}) {
    HResult r = RemoveKey(key);
    if (succeeded(h) && !succeeded(r)) h = r;
  }
  HResult r = unregisterTypeLib(kPNXClientComLib, kInterfaces, 1);
  if (succeeded(h) && !succeeded(r)) h = r;
  return h;
}
