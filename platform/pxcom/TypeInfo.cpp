// Type-information objects over copies of a module's tables.
#include "platform/pxcom/TypeInfo.h"

#include <new>
#include <string>
#include <vector>

#include "platform/text/Case.h"

namespace pxcom {
namespace {

// Answers questions about a module's interfaces and classes from copies of their tables.
// newTypeInfo builds a reference-counted object: for an interface it is filled with the table's
// methods, for a class it holds a second object that describes the default interface. Lookups by
// index, name or id then read those copies. What GetFuncInfo hands out points into the stored
// strings, so it is good only while the object lives. The findMethod functions need no object and
// search the module's own table.
struct Method {
  int32_t id;
  std::u16string name, help;
  std::vector<std::u16string> params;
  std::vector<const char16_t*> paramPtrs;
  uint16_t inCount;
};

class TypeInfo final : public ITypeInfoLite {
 public:
  TypeInfo(const TypeLibDesc& lib, const Guid& guid, TypeKind kind, const char16_t* name,
           const char16_t* help)
      : guid_(guid),
        kind_(kind),
        name_(name),
        help_(help),
        lcid_(lib.lcid),
        major_(lib.majorVersion),
        minor_(lib.minorVersion) {}

  void AddMethods(const InterfaceDesc& itf) {
    for (uint16_t i = 0; i < itf.funcCount; ++i) {
      const FuncInfo& f = itf.funcs[i];
      Method m{f.id, f.name, f.help, {}, {}, f.inCount};
      for (uint16_t p = 0; p < f.paramCount; ++p) m.params.emplace_back(f.params[p]);
      methods_.push_back(std::move(m));
    }
    // The pointers are taken once the params vectors have their final size: growing one moves its
    // strings, and a short string keeps its characters inside itself, so an earlier c_str() would
    // dangle. Clearing first keeps a repeated call from doubling the entries.
    for (Method& m : methods_) {
      m.paramPtrs.clear();
      for (const auto& p : m.params) m.paramPtrs.push_back(p.c_str());
    }
  }
  // Takes over the caller's reference without an AddRef; the destructor gives it back.
  void SetImplemented(ITypeInfoLite* itf) { implemented_ = itf; }

  HResult QueryInterface(const Guid& iid, void** out) override {
    if (!out) return hr::pointer;
    if (iid == kIidUnknown || iid == kIidTypeInfo) {
      *out = static_cast<ITypeInfoLite*>(this);
      AddRef();
      return hr::ok;
    }
    *out = nullptr;
    return hr::noInterface;
  }
  uint32_t AddRef() override { return ++refs_; }
  uint32_t Release() override {
    // The count is kept in a local because the object may be gone by the time it is returned.
    uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HResult GetTypeAttr(TypeAttr* out) override {
    if (!out) return hr::pointer;
    out->guid = guid_;
    out->kind = kind_;
    out->lcid = lcid_;
    out->functionCount = static_cast<uint16_t>(methods_.size());
    // Only an object made for a class with a default interface reports 1 here; its functionCount
    // is 0, as the methods belong to the interface's object.
    out->implementedCount = implemented_ ? 1 : 0;
    out->majorVersion = major_;
    out->minorVersion = minor_;
    return hr::ok;
  }

  HResult GetFuncInfo(uint32_t index, FuncInfo* out) override {
    if (!out) return hr::pointer;
    if (index >= methods_.size()) return hr::dispBadIndex;
    const Method& m = methods_[index];
    *out = FuncInfo{m.id,      m.name.c_str(), m.paramPtrs.data(), static_cast<uint16_t>(m.paramPtrs.size()),
                    m.inCount, m.help.c_str()};
    return hr::ok;
  }

  // The first name is a method, the others are parameters of that method, whose ids are their
  // positions from 0. For a method Echo with id 1 and parameters a and b, the names "echo", "B"
  // give 1, 1. An unknown name leaves kDispIdUnknown in its slot and the loop goes on, so the
  // other slots are still filled; without a method no parameter can match.
  HResult GetIDsOfNames(char16_t** names, uint32_t count, int32_t* ids) override {
    if (!names || !ids) return hr::pointer;
    HResult result = hr::ok;
    const Method* method = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
      std::u16string_view name = names[i] ? std::u16string_view(names[i]) : std::u16string_view();
      ids[i] = kDispIdUnknown;
      if (i == 0) {
        for (const Method& m : methods_)
          if (!method && plat::equalsNoCase(m.name, name)) method = &m;
        if (method) ids[0] = method->id;
      } else if (method) {
        for (uint32_t p = 0; p < method->params.size(); ++p)
          if (plat::equalsNoCase(method->params[p], name)) ids[i] = static_cast<int32_t>(p);
      }
      if (ids[i] == kDispIdUnknown) result = hr::dispUnknownName;
    }
    return result;
  }

  HResult GetDocumentation(int32_t id, BStr* name, BStr* help) override {
    std::u16string_view n, h;
    // kDispIdUnknown asks for the texts of the type itself, not of a method.
    if (id == kDispIdUnknown) {
      n = name_;
      h = help_;
    } else {
      const Method* found = nullptr;
      for (const Method& m : methods_)
        if (m.id == id) found = &m;
      if (!found) return hr::dispMemberNotFound;
      n = found->name;
      h = found->help;
    }
    if (name) *name = bstrAlloc(n);
    if (help) *help = bstrAlloc(h);
    return hr::ok;
  }

  HResult GetImplementedType(uint32_t index, ITypeInfoLite** out) override {
    if (!out) return hr::pointer;
    *out = nullptr;
    if (index != 0 || !implemented_) return hr::dispBadIndex;
    // The caller gets a reference of its own, to be released apart from the one held here.
    implemented_->AddRef();
    *out = implemented_;
    return hr::ok;
  }

 private:
  ~TypeInfo() {
    if (implemented_) implemented_->Release();
  }

  // Starts at 1 for whoever created the object, so no AddRef follows the constructor.
  uint32_t refs_ = 1;
  Guid guid_;
  TypeKind kind_;
  std::u16string name_, help_;
  uint32_t lcid_;
  uint16_t major_, minor_;
  std::vector<Method> methods_;
  ITypeInfoLite* implemented_ = nullptr;
};

}  // namespace

ITypeInfoLite* newTypeInfo(const TypeLibDesc& lib, const InterfaceDesc& itf) {
  try {
    auto* t = new TypeInfo(lib, itf.iid, TypeKind::Dispatch, itf.name, itf.help);
    t->AddMethods(itf);
    return t;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

ITypeInfoLite* newTypeInfo(const TypeLibDesc& lib, const ClassDesc& cls) {
  TypeInfo* t = nullptr;
  try {
    t = new TypeInfo(lib, cls.clsid, TypeKind::CoClass, cls.name, cls.help);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  if (cls.defaultInterface) {
    ITypeInfoLite* itf = newTypeInfo(lib, *cls.defaultInterface);
    if (!itf) {
      // Drops the only reference, which deletes the half-built class object.
      t->Release();
      return nullptr;
    }
    t->SetImplemented(itf);
  }
  return t;
}

const FuncInfo* findMethod(const InterfaceDesc& itf, std::u16string_view name) {
  for (uint16_t i = 0; i < itf.funcCount; ++i)
    if (plat::equalsNoCase(itf.funcs[i].name, name)) return &itf.funcs[i];
  return nullptr;
}

const FuncInfo* findMethod(const InterfaceDesc& itf, int32_t id) {
  for (uint16_t i = 0; i < itf.funcCount; ++i)
    if (itf.funcs[i].id == id) return &itf.funcs[i];
  return nullptr;
}

}  // namespace pxcom
