// Tests of the object model: identifiers, counted texts, variant conversion, apartments,
// type information, type library registration, and creating, calling and unloading a
// registered class.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/core/Config.h"
#include "platform/core/Utf.h"
#include "platform/fs/PathMap.h"
#include "platform/fs/Registry.h"
#include "platform/pxcom/Runtime.h"

namespace pxcom {
namespace {

using plat::Hive;
using plat::Registry;

// Exercises the object model from plain values up to whole libraries. The first tests need no
// setup: they check identifiers, texts, variants, per-thread joins, and type information built
// from the constant descriptors kLib, kItf and kClass. The later ones run in a fixture that points
// the registry at a folder of their own, so the keys they write land in a file that can be
// compared as text. Loaded libraries stay in a list that outlives a test, so the tests that load
// one release their objects and call freeUnusedLibraries before they end.
TEST(PxcomGuid, TextRoundTripsAndOtherFormsAreRefused) {
  auto g = parseGuid(u"{d52d7450-71de-4d95-bc10-53a6521a74fc}");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->d1, 0xD52D7450u);
  EXPECT_EQ(g->d4[7], 0xFC);
  // Lower case digits are accepted, but the text comes back in upper case.
  EXPECT_EQ(guidText(*g), u"{D52D7450-71DE-4D95-BC10-53A6521A74FC}");
  EXPECT_EQ(parseGuid(guidText(kIidDispatch)), kIidDispatch);
  // Each entry breaks one rule of the form: no text, no braces, one digit short, a plus sign in
  // place of a hyphen, a letter that is no hex digit, and a character after the closing brace.
  for (const char16_t* bad :
       {u"", u"D52D7450-71DE-4D95-BC10-53A6521A74FC", u"{D52D7450-71DE-4D95-BC10-53A6521A74F}",
        u"{D52D7450+71DE-4D95-BC10-53A6521A74FC}", u"{D52D745G-71DE-4D95-BC10-53A6521A74FC}",
        u"{D52D7450-71DE-4D95-BC10-53A6521A74FC}x"})
    EXPECT_FALSE(parseGuid(bad)) << plat::utf16ToUtf8(bad);
}

TEST(PxcomBStr, KeepsItsLengthEmbeddedNulsAndANullIsEmpty) {
  // The explicit length matters: built from the pointer alone, the string would stop at the
  // embedded nul and hold one character instead of three.
  std::u16string text(u"a\0b", 3);
  BStr b = bstrAlloc(text);
  ASSERT_TRUE(b);
  EXPECT_EQ(bstrLen(b), 3u);
  EXPECT_EQ(bstrView(b), text);
  // A terminating nul follows the three counted characters and is not part of the length.
  EXPECT_EQ(b[3], 0);
  bstrFree(b);
  EXPECT_EQ(bstrLen(nullptr), 0u);
  EXPECT_EQ(bstrView(nullptr), u"");
  bstrFree(nullptr);
  // An empty text is a real allocation, unlike null, although both report length 0; it has to be
  // freed like any other.
  BStr empty = bstrAlloc(u"");
  EXPECT_NE(empty, nullptr);
  EXPECT_EQ(bstrLen(empty), 0u);
  bstrFree(empty);
}

TEST(PxcomVariant, ValuesConvertToTextInPlace) {
  struct Case {
    Variant v;
    const char16_t* text;  // null: cannot be converted
  };
  // The tag is set here and the setter fills the member that belongs to it; nothing checks that
  // the two match, so each table row must pair them correctly.
  auto make = [](Vt vt, auto set) {
    Variant v;
    v.vt = vt;
    set(v);
    return v;
  };
  // The numbers sit where a wrong conversion shows: 4000000000 is above the signed 32-bit maximum
  // and would print as -294967296 if read as signed, and 0.1 must not gain the digits of its
  // inexact binary value. True is the number -1, not a word. Empty becomes an empty text, while
  // Null is refused.
  Case cases[] = {
      {intVariant(-5), u"-5"},
      {make(Vt::UI1, [](Variant& v) { v.ui1 = 255; }), u"255"},
      {make(Vt::I2, [](Variant& v) { v.i2 = -32768; }), u"-32768"},
      {make(Vt::UI4, [](Variant& v) { v.ui4 = 4000000000u; }), u"4000000000"},
      {make(Vt::I8, [](Variant& v) { v.i8 = -9000000000000000000; }), u"-9000000000000000000"},
      {make(Vt::R8, [](Variant& v) { v.r8 = 0.1; }), u"0.1"},
      {make(Vt::R8, [](Variant& v) { v.r8 = 2.5e300; }), u"2.5e+300"},
      {make(Vt::R4, [](Variant& v) { v.r4 = 1.5f; }), u"1.5"},
      {make(Vt::Bool, [](Variant& v) { v.boolean = -1; }), u"-1"},
      {make(Vt::Bool, [](Variant& v) { v.boolean = 0; }), u"0"},
      {Variant{}, u""},
      {textVariant(u"already"), u"already"},
      {make(Vt::Null, [](Variant&) {}), nullptr},
      {make(Vt::Error, [](Variant& v) { v.error = 5; }), nullptr},
      {make(Vt::Dispatch, [](Variant& v) { v.object = nullptr; }), nullptr},
      {make(Vt::ByRef, [](Variant& v) { v.ref = nullptr; }), nullptr},
  };
  for (Case& c : cases) {
    // Kept because a refused conversion must leave the variant's type as it was.
    const Vt before = c.v.vt;
    HResult h = variantToText(c.v);
    if (!c.text) {
      EXPECT_EQ(h, hr::dispTypeMismatch);
      EXPECT_EQ(c.v.vt, before);
      continue;
    }
    ASSERT_EQ(h, hr::ok);
    ASSERT_EQ(c.v.vt, Vt::BStr);
    EXPECT_EQ(bstrView(c.v.bstr), std::u16string_view(c.text));
    // Clearing also resets the type to Empty, so the variant no longer claims a text it has given
    // up.
    variantClear(c.v);
    EXPECT_EQ(c.v.vt, Vt::Empty);
  }
  // A reference is followed; what it refers to stays as it is.
  Variant target = intVariant(42);
  Variant ref;
  ref.vt = Vt::ByRef;
  ref.ref = &target;
  ASSERT_EQ(variantToText(ref), hr::ok);
  EXPECT_EQ(bstrView(ref.bstr), u"42");
  EXPECT_EQ(target.vt, Vt::I4);
  variantClear(ref);
  Variant text = textVariant(u"t");
  // The variant was cleared just before, so overwriting its type and pointer loses no text.
  ref.vt = Vt::ByRef;
  ref.ref = &text;
  ASSERT_EQ(variantToText(ref), hr::ok);
  EXPECT_NE(ref.bstr, text.bstr);  // a copy: each variant owns its text
  variantClear(ref);
  variantClear(text);
}

TEST(PxcomApartment, EachThreadJoinsOneKindAndBalancesItsJoins) {
  // A new thread starts with no joins, so the results do not depend on what the test runner's
  // thread did before.
  std::thread([] {
    EXPECT_EQ(coInitialize(true), hr::ok);
    // A repeated join of the same kind reports falseResult but still counts, so two leaves are
    // needed below.
    EXPECT_EQ(coInitialize(true), hr::falseResult);
    EXPECT_EQ(coInitialize(false), hr::changedMode);
    coUninitialize();
    EXPECT_EQ(coInitialize(false), hr::changedMode);  // still single-threaded once
    coUninitialize();
    // The count is back to zero, so the thread may now choose the other kind.
    EXPECT_EQ(coInitialize(false), hr::ok);
    std::thread([] { EXPECT_EQ(coInitialize(true), hr::ok); }).join();  // per thread
    coUninitialize();
  }).join();
}

// The names follow the order FuncInfo asks for: the two inputs, then the result, which gives the
// counts 3 and 2 in kFuncs.
const char16_t* const kSayParams[] = {u"Text", u"Times", u"Result"};
const char16_t* const kNoParams[] = {u"Result"};
// The ids are neither indexes nor consecutive: a mix-up of index and id shows, and 8 is free to
// serve as an unknown id.
const FuncInfo kFuncs[] = {{7, u"Say", kSayParams, 3, 2, u"help Say"},
                           {9, u"Quiet", kNoParams, 1, 0, u"help Quiet"}};
const Guid kLibId{0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
const Guid kIid{0x44444444, 0x5555, 0x6666, {1, 2, 3, 4, 5, 6, 7, 8}};
// Version 1, 0 and language 0x0409 reappear as the key names "1.0" and "409" in the registration
// test.
const TypeLibDesc kLib{kLibId, u"TestLib", u"Test library 1.0", 1, 0, 0x0409};
const InterfaceDesc kItf{kIid, u"ITest", u"ITest help", kFuncs, 2};
const ClassDesc kClass{Guid{0x77777777, 0, 0, {}}, u"CTest", u"CTest help", &kItf};

TEST(PxcomTypeInfo, DescribesMethodsArgumentsAndTheClassInterface) {
  ITypeInfoLite* info = newTypeInfo(kLib, kItf);
  ASSERT_TRUE(info);
  TypeAttr attr;
  ASSERT_EQ(info->GetTypeAttr(&attr), hr::ok);
  EXPECT_EQ(attr.guid, kIid);
  EXPECT_EQ(attr.functionCount, 2);
  EXPECT_EQ(attr.lcid, 0x409u);
  FuncInfo f;
  ASSERT_EQ(info->GetFuncInfo(0, &f), hr::ok);
  EXPECT_EQ(f.id, 7);
  EXPECT_EQ(std::u16string_view(f.params[1]), u"Times");
  EXPECT_EQ(f.inCount, 2);
  // Two functions have the indexes 0 and 1, so 2 is the first one past the end.
  EXPECT_EQ(info->GetFuncInfo(2, &f), hr::dispBadIndex);

  // Held in strings because GetIDsOfNames takes pointers to writable characters, which literals do
  // not give.
  std::u16string n0 = u"sAY", n1 = u"times", n2 = u"nope";
  char16_t* names[] = {n0.data(), n1.data(), n2.data()};
  int32_t ids[3];
  EXPECT_EQ(info->GetIDsOfNames(names, 2, ids), hr::ok);
  EXPECT_EQ(ids[0], 7);
  // A parameter's id is its position in kSayParams: "Times" is at 1.
  EXPECT_EQ(ids[1], 1);
  // One unknown name fails the whole call, and its own slot is marked with kDispIdUnknown.
  EXPECT_EQ(info->GetIDsOfNames(names, 3, ids), hr::dispUnknownName);
  EXPECT_EQ(ids[2], kDispIdUnknown);

  BStr name = nullptr, help = nullptr;
  ASSERT_EQ(info->GetDocumentation(9, &name, &help), hr::ok);
  EXPECT_EQ(bstrView(name), u"Quiet");
  EXPECT_EQ(bstrView(help), u"help Quiet");
  bstrFree(name);
  bstrFree(help);
  EXPECT_EQ(info->GetDocumentation(8, &name, &help), hr::dispMemberNotFound);
  // Release returns the references left; 0 shows that none of the calls above kept one.
  EXPECT_EQ(info->Release(), 0u);

  ITypeInfoLite* cls = newTypeInfo(kLib, kClass);
  ASSERT_TRUE(cls);
  ASSERT_EQ(cls->GetTypeAttr(&attr), hr::ok);
  EXPECT_EQ(attr.kind, TypeKind::CoClass);
  EXPECT_EQ(attr.implementedCount, 1);
  ITypeInfoLite* itf = nullptr;
  ASSERT_EQ(cls->GetImplementedType(0, &itf), hr::ok);
  ASSERT_EQ(itf->GetTypeAttr(&attr), hr::ok);
  EXPECT_EQ(attr.guid, kIid);
  // Starts as a valid pointer so that the null check proves the failed call cleared it. It is a
  // plain copy and owns no reference.
  ITypeInfoLite* none = itf;
  EXPECT_EQ(cls->GetImplementedType(1, &none), hr::dispBadIndex);
  EXPECT_EQ(none, nullptr);
  cls->Release();
  itf->Release();  // outlives the class's information
}

// Gives each test an empty registry folder, named by process id and test name so that tests
// running side by side do not share one.
class PxcomRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("pxcom-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_ / "reg");
    Registry::setFolder((dir_ / "reg").string());
  }
  void TearDown() override {
    if (kept_) ::dlclose(kept_);
    Registry::setFolder("");
    ::unsetenv("PXTEST_REFUSE_ATTACH");
    // With an error code, remove_all reports a failure here instead of throwing out of the
    // teardown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Returns the whole text of the classes root file, empty when the file does not exist. The name
  // does not hide the type in Hive::ClassesRoot, because lookup before "::" ignores functions.
  std::string Hive() const {
    std::ifstream in(dir_ / "reg" / "HKCR.reg");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::u16string WinPath(const std::string& host) const { return plat::PathMap::fromHost(host); }
  // Writes the two links createInstance follows: class name to identifier, and identifier to
  // library path. Calling it again replaces the path, which the failure test uses to go from one
  // bad library to the next.
  void RegisterEcho(const std::u16string& libraryPath) {
    ASSERT_TRUE(Registry::writeString(Hive::ClassesRoot, u"PxTest.Echo\\CLSID", u"", kEchoClsid));
    ASSERT_TRUE(Registry::writeString(
        Hive::ClassesRoot, std::u16string(u"CLSID\\") + kEchoClsid + u"\\InprocServer32", u"", libraryPath));
  }
  // The test keeps the library mapped, so its counters survive the host's unloading.
  void Counters(int* attached, int* detached) {
    // Opened at the first call and closed in TearDown. The loader counts the openings of a file,
    // so the host can close its own while this one stays. PX_ProcessAttach is not called here;
    // LoadModule does that.
    if (!kept_) kept_ = ::dlopen(PXTEST_MODULE_PATH, RTLD_NOW);
    ASSERT_TRUE(kept_);
    auto fn = reinterpret_cast<void (*)(int*, int*)>(::dlsym(kept_, "PxTestCounters"));
    ASSERT_TRUE(fn);
    fn(attached, detached);
  }
  void* kept_ = nullptr;

  static constexpr const char16_t* kEchoClsid = u"{6A1E5C01-2B3C-4D5E-8F90-A1B2C3D4E5F6}";
  std::filesystem::path dir_;
};

TEST_F(PxcomRegistryTest, TypeLibraryRegistrationWritesAndRemovesExactlyItsKeys) {
  // Another version of the same library and an unrelated interface are there beforehand, so the
  // later comparison shows that unregistering spares both.
  ASSERT_TRUE(
      Registry::writeString(Hive::ClassesRoot, u"TypeLib\\" + guidText(kLibId) + u"\\2.0", u"", u"other"));
  ASSERT_TRUE(Registry::writeString(Hive::ClassesRoot, u"Interface\\{00000000-0000-0000-0000-00000000000A}",
                                    u"", u"x"));
  const std::string before = Hive();
  // Only the file's existence counts, for typeLibRegistered; it is never loaded.
  std::ofstream(dir_ / "lib.so") << "x";
  const std::u16string path = WinPath((dir_ / "lib.so").string());
  const InterfaceDesc* itfs[] = {&kItf};
  ASSERT_EQ(registerTypeLib(kLib, itfs, 1, path), hr::ok);
  const std::u16string key = u"TypeLib\\" + guidText(kLibId) + u"\\1.0";
  EXPECT_EQ(Registry::readString(Hive::ClassesRoot, key, u""), u"Test library 1.0");
  EXPECT_EQ(Registry::readString(Hive::ClassesRoot, key + u"\\FLAGS", u""), u"0");
  EXPECT_EQ(Registry::readString(Hive::ClassesRoot, key + u"\\409\\win32", u""), path);
  EXPECT_EQ(Registry::readString(Hive::ClassesRoot, key + u"\\HELPDIR", u""), WinPath(dir_.string()));
  const std::u16string itf = u"Interface\\" + guidText(kIid);
  EXPECT_EQ(Registry::readString(Hive::ClassesRoot, itf, u""), u"ITest");
  EXPECT_EQ(Registry::readString(Hive::ClassesRoot, itf + u"\\TypeLib", u""), guidText(kLibId));
  EXPECT_EQ(Registry::readString(Hive::ClassesRoot, itf + u"\\TypeLib", u"Version"), u"1.0");
  EXPECT_TRUE(typeLibRegistered(kLib));
  std::filesystem::remove(dir_ / "lib.so");
  EXPECT_FALSE(typeLibRegistered(kLib));  // its file is gone

  ASSERT_EQ(unregisterTypeLib(kLib, itfs, 1), hr::ok);
  // Comparing the whole file also catches keys left behind that no single lookup would ask for.
  EXPECT_EQ(Hive(), before);
  // The version key is already gone, so a second removal is an error and not a silent success.
  EXPECT_EQ(unregisterTypeLib(kLib, itfs, 1), hr::typeRegistryAccess);
  // With no other version left, the library's own key goes too.
  ASSERT_TRUE(Registry::deleteTree(Hive::ClassesRoot, u"TypeLib\\" + guidText(kLibId)));
  const std::string alone = Hive();
  ASSERT_EQ(registerTypeLib(kLib, itfs, 1, path), hr::ok);
  ASSERT_EQ(unregisterTypeLib(kLib, itfs, 1), hr::ok);
  EXPECT_EQ(Hive(), alone);
}

TEST_F(PxcomRegistryTest, RegisteredClassIsCreatedCalledByNameAndUnloadedWhenUnused) {
  RegisterEcho(WinPath(PXTEST_MODULE_PATH));
  // Earlier tests in the same process may have attached the library, so the checks below use
  // differences from these counts.
  int attached0 = 0, detached0 = 0;
  Counters(&attached0, &detached0);
  IDispatchLike* echo = nullptr;
  ASSERT_EQ(createInstance(u"PxTest.Echo", kIidDispatch, reinterpret_cast<void**>(&echo)), hr::ok);
  EXPECT_EQ(freeUnusedLibraries(), 0);  // an object is alive

  std::vector<Variant> args;
  args.push_back(textVariant(u"a"));
  args.push_back(intVariant(2));
  Variant result;
  ASSERT_EQ(invokeByName(echo, u"Echo", args, &result), hr::ok);
  EXPECT_EQ(bstrView(result.bstr), u"a|2");
  EXPECT_EQ(args[1].vt, Vt::BStr);  // converted in place, given back first first
  variantClear(result);
  args.push_back(Variant{});
  args.back().vt = Vt::Null;
  // A start value no argument can have shows that the call really wrote the index.
  uint32_t argErr = 99;
  EXPECT_EQ(invokeByName(echo, u"Echo", args, &result, &argErr), hr::dispTypeMismatch);
  // Invoke sees the three arguments reversed, so the Null one has index 0 there; 3 - 1 - 0 gives
  // 2, its place in args.
  EXPECT_EQ(argErr, 2u);
  EXPECT_EQ(invokeByName(echo, u"Nope", args, &result), hr::dispUnknownName);
  for (Variant& v : args) variantClear(v);

  // A second object by class identifier comes from the library already loaded.
  IDispatchLike* second = nullptr;
  ASSERT_EQ(createInstance(kEchoClsid, kIidDispatch, reinterpret_cast<void**>(&second)), hr::ok);
  int attached = 0, detached = 0;
  Counters(&attached, &detached);
  EXPECT_EQ(attached, attached0 + 1);  // attached once
  echo->Release();
  second->Release();
  // The result counts libraries, not objects: two objects were released, but one library served
  // both.
  EXPECT_EQ(freeUnusedLibraries(), 1);
  Counters(&attached, &detached);
  EXPECT_EQ(detached, detached0 + 1);
}

TEST_F(PxcomRegistryTest, CreationFailuresSayWhatIsMissing) {
  // Starts non-null so that the check after the first failure proves createInstance cleared it.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(createInstance(u"No.Such.Class", kIidDispatch, &out), hr::classString);
  EXPECT_EQ(out, nullptr);
  // The opening brace makes this an identifier and not a class name; being cut short, it does not
  // parse.
  EXPECT_EQ(createInstance(u"{6A1E5C01-2B3C-4D5E-8F90}", kIidDispatch, &out), hr::classString);
  // The name now leads to an identifier, but no library is registered for it, which is a different
  // error.
  ASSERT_TRUE(Registry::writeString(Hive::ClassesRoot, u"PxTest.Echo\\CLSID", u"", kEchoClsid));
  EXPECT_EQ(createInstance(u"PxTest.Echo", kIidDispatch, &out), hr::classNotRegistered);
  RegisterEcho(WinPath((dir_ / "missing.so").string()));
  EXPECT_EQ(createInstance(u"PxTest.Echo", kIidDispatch, &out), hr::moduleNotFound);
  // The platform library itself exports no class factory.
  std::string plat;
  {
    // Finds the file that contains createInstance, a library that does load, so that the lookup of
    // the factory export is what fails.
    Dl_info info;
    ASSERT_TRUE(::dladdr(reinterpret_cast<void*>(&createInstance), &info));
    plat = info.dli_fname;
  }
  RegisterEcho(WinPath(plat));
  EXPECT_EQ(createInstance(u"PxTest.Echo", kIidDispatch, &out), hr::procNotFound);
  RegisterEcho(WinPath(PXTEST_MODULE_PATH));
  // The factory itself is obtained, but the object it creates does not offer the factory
  // interface, so the error comes from CreateInstance.
  EXPECT_EQ(createInstance(u"PxTest.Echo", kIidClassFactory, &out), hr::noInterface);
  EXPECT_EQ(createInstance(u"PxTest.Echo", kIidDispatch, nullptr), hr::pointer);
  freeUnusedLibraries();
}

TEST_F(PxcomRegistryTest, ALibraryThatRefusesToLoadIsUnloadedAgain) {
  RegisterEcho(WinPath(PXTEST_MODULE_PATH));
  // The attach function runs only while loading; a library still in the list would be returned
  // without being asked.
  freeUnusedLibraries();
  ::setenv("PXTEST_REFUSE_ATTACH", "1", 1);
  void* out = nullptr;
  EXPECT_EQ(createInstance(u"PxTest.Echo", kIidDispatch, &out), hr::dllInitFailed);
  EXPECT_EQ(registerServer(PXTEST_MODULE_PATH, false), hr::dllInitFailed);
  ::unsetenv("PXTEST_REFUSE_ATTACH");
  // Registration calls the export and leaves the library as it found it.
  EXPECT_EQ(registerServer(PXTEST_MODULE_PATH, false), hr::procNotFound);  // it has no DllRegisterServer
  EXPECT_EQ(registerServer((dir_ / "none.so").string(), false), hr::moduleNotFound);
  // Zero shows that neither the refused loads nor the temporary one for registration left an entry
  // behind.
  EXPECT_EQ(freeUnusedLibraries(), 0);
}

}  // namespace
}  // namespace pxcom
