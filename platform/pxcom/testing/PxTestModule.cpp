// A component library for the host's tests: one class "PxTest.Echo" whose method Echo
// gives its arguments joined by "|". Its load notification refuses while the process has
// PXTEST_REFUSE_ATTACH=1; PxTestCounters tells how often it was attached and detached.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/pxcom/Interfaces.h"

using namespace pxcom;

namespace {

// Provides one class through the entry points a host calls on a loaded library. DllGetClassObject
// hands out a static factory, the factory makes Echo objects, and their Invoke joins the arguments
// into one text. Living objects and server locks share the counter g_locks, and DllCanUnloadNow
// agrees to unloading only when it is zero. The attach and detach counts are kept apart from it,
// for PxTestCounters to report.
constexpr Guid kClsidEcho{0x6A1E5C01, 0x2B3C, 0x4D5E, {0x8F, 0x90, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}};
std::atomic<int> g_locks{0}, g_attached{0}, g_detached{0};

class Echo final : public IDispatchLike {
 public:
  Echo() { ++g_locks; }
  HResult QueryInterface(const Guid& iid, void** out) override {
    if (iid == kIidUnknown || iid == kIidDispatch) {
      *out = this;
      AddRef();
      return hr::ok;
    }
    *out = nullptr;
    return hr::noInterface;
  }
  uint32_t AddRef() override { return ++refs_; }
  uint32_t Release() override {
    uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HResult GetTypeInfoCount(uint32_t* count) override {
    *count = 0;
    return hr::ok;
  }
  HResult GetTypeInfo(uint32_t, uint32_t, ITypeInfoLite**) override { return hr::dispBadIndex; }
  HResult GetIDsOfNames(const Guid&, char16_t** names, uint32_t count, uint32_t, int32_t* ids) override {
    // Names are compared exactly, so "echo" is unknown here.
    for (uint32_t i = 0; i < count; ++i)
      ids[i] = std::u16string_view(names[i]) == u"Echo" ? 1 : kDispIdUnknown;
    return ids[0] == 1 ? hr::ok : hr::dispUnknownName;
  }
  HResult Invoke(int32_t id, const Guid&, uint32_t, uint16_t, DispParams* params, Variant* result, ExcepInfo*,
                 uint32_t* argErr) override {
    if (id != 1) return hr::dispMemberNotFound;
    std::u16string joined;
    // The arguments arrive last first, so counting down restores the caller's order: for Echo(a,
    // b, c) the block is c, b, a and the result is "a|b|c". Index 0 is the last argument and gets
    // no separator after it. The conversion happens in the caller's block, whose variants are BStr
    // afterwards.
    for (uint32_t i = params->count; i-- > 0;) {
      if (HResult h = variantToText(params->args[i]); !succeeded(h)) {
        *argErr = i;
        return h;
      }
      joined += bstrView(params->args[i].bstr);
      if (i) joined += u"|";
    }
    *result = textVariant(joined);
    return hr::ok;
  }

 private:
  ~Echo() { --g_locks; }
  // Starts at 0, unlike an object born with a reference; CreateInstance adds the first one.
  uint32_t refs_ = 0;
};

class Factory final : public IClassFactoryLike {
 public:
  HResult QueryInterface(const Guid& iid, void** out) override {
    *out = iid == kIidUnknown || iid == kIidClassFactory ? this : nullptr;
    return *out ? hr::ok : hr::noInterface;
  }
  // The factory is a static object, so its count is fixed and Release deletes nothing.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HResult CreateInstance(IUnknownLike* outer, const Guid& iid, void** out) override {
    if (outer) return hr::noAggregation;
    auto* e = new Echo();
    // Holds the object during the query. On success the Release below leaves the caller's single
    // reference; for an interface it lacks, that Release takes the count from 1 to 0 and deletes
    // the object.
    e->AddRef();
    HResult h = e->QueryInterface(iid, out);
    e->Release();
    return h;
  }
  HResult LockServer(bool lock) override {
    lock ? ++g_locks : --g_locks;
    return hr::ok;
  }
};
Factory g_factory;

}  // namespace

PXCOM_EXPORT int PX_ProcessAttach() {
  const char* refuse = std::getenv("PXTEST_REFUSE_ATTACH");
  // Only the exact value "1" refuses, and a refused attach is not counted.
  if (refuse && std::strcmp(refuse, "1") == 0) return 0;
  ++g_attached;
  return 1;
}

PXCOM_EXPORT void PX_ProcessDetach() {
  ++g_detached;
}

PXCOM_EXPORT HResult DllGetClassObject(const Guid& clsid, const Guid& iid, void** out) {
  if (!(clsid == kClsidEcho)) return hr::classNotAvailable;
  return g_factory.QueryInterface(iid, out);
}

PXCOM_EXPORT HResult DllCanUnloadNow() {
  return g_locks == 0 ? hr::ok : hr::falseResult;
}

PXCOM_EXPORT void PxTestCounters(int* attached, int* detached) {
  *attached = g_attached;
  *detached = g_detached;
}
