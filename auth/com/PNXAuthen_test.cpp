// Tests of the component through its host interface: registration, creation, the
// interfaces and late-bound calls, and every method's result text against the loopback
// UDP and HTTP authentication peers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "auth/com/PNXClientCom.h"
#include "platform/core/Config.h"
#include "platform/core/Utf.h"
#include "platform/fs/PathMap.h"
#include "platform/fs/Registry.h"
#include "platform/pxcom/Runtime.h"
#include "platform/text/CodePage.h"
#include "tools/authpeer/AuthPeer.h"
#include "tools/authpeer/HttpAuthPeer.h"

namespace {

using namespace pxcom;
using authpeer::Account;
using authpeer::AuthPeer;
using authpeer::HttpAuthPeer;
using authpeer::HttpFault;
using authpeer::SplitResult;
using plat::Hive;
using plat::Registry;

// A BStr owned by the test.
struct Text {
  explicit Text(std::u16string_view s) : b(bstrAlloc(s)) {}
  explicit Text(const std::string& utf8) : b(bstrAlloc(plat::utf8ToUtf16(utf8))) {}
  explicit Text(const char* utf8) : Text(std::string(utf8)) {}
  ~Text() { bstrFree(b); }
  Text(const Text&) = delete;
  operator BStr() const { return b; }
  BStr b;
};

class PNXAuthenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("pnxcom-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_ / "reg");
    Registry::setFolder((dir_ / "reg").string());
    plat::config().userDataDir = (dir_ / "data").string();
    // An address of its own for this process's peers, named by the configuration file.
    const unsigned pid = static_cast<unsigned>(::getpid());
    address_ = "127." + std::to_string((pid >> 8) & 255) + "." + std::to_string(pid & 255) + ".7";
    std::filesystem::create_directories(plat::PathMap::driveRoot(u'c'));
    std::ofstream(plat::PathMap::driveRoot(u'c') / "PNXLib.ini")
        << "[Server]\r\nAddress=" << address_ << "\r\n";
    udp_ = std::make_unique<AuthPeer>(*plat::parseIpv4(address_));
    http_ = std::make_unique<HttpAuthPeer>(address_);
    for (Account a : {Account::Make("alice", "pw-alice"), Account::Make("bob", "pw-bob")}) {
      std::string name = a.record[0];
      if (name == "bob") {
        a.staticReply = 0x4516;
        a.staticNewReply = 0x4510;  // the old code: a wrong reply for the new message set
      }
      udp_->AddAccount(name, a);
      http_->AddAccount(name, a);
    }
    ASSERT_EQ(registerServer(PNXCLIENTCOM_PATH, false), hr::ok);
    ASSERT_EQ(createInstance(kProgIdPNXAuthen, kIidIPNXAuthen, reinterpret_cast<void**>(&obj_)), hr::ok);
  }
  void TearDown() override {
    if (obj_) obj_->Release();
    freeUnusedLibraries();
    udp_.reset();
    http_.reset();
    Registry::setFolder("");
    plat::resetConfig();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string Port() const { return udp_->portText(); }
  std::string Url(const char* path) const { return http_->url(path); }
  std::string HiveText() const {
    std::ifstream in(dir_ / "reg" / "HKCR.reg");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The result text of a call, in UTF-8; "<null>" for a null result.
  static std::string Take(BStr b) {
    std::string s = b ? plat::utf16ToUtf8(bstrView(b)) : "<null>";
    bstrFree(b);
    return s;
  }
  std::string LoginStatic(const char* ip, const char* port, const char* user, const char* password) {
    BStr r = nullptr;
    EXPECT_EQ(obj_->LoginStatic(Text(ip), Text(port), Text(user), Text(password), Text("app7"), &r), hr::ok);
    return Take(r);
  }

  std::filesystem::path dir_;
  std::string address_;
  std::unique_ptr<AuthPeer> udp_;
  std::unique_ptr<HttpAuthPeer> http_;
  IPNXAuthen* obj_ = nullptr;
};

TEST_F(PNXAuthenTest, RegistrationWritesTheClassKeysAndUnregistrationRemovesExactlyThem) {
  obj_->Release();
  obj_ = nullptr;
  ASSERT_EQ(registerServer(PNXCLIENTCOM_PATH, true), hr::ok);
  // Keys of other classes and libraries, and a stale subkey of our class key.
  ASSERT_TRUE(
      Registry::writeString(Hive::ClassesRoot, u"CLSID\\{00000000-0000-0000-0000-0000000000AA}", u"", u"x"));
  ASSERT_TRUE(Registry::writeString(
      Hive::ClassesRoot, u"TypeLib\\{3F6D5F8E-1D0E-4306-9039-75F0E4FF4B2E}\\2.0", u"", u"another version"));
  ASSERT_TRUE(Registry::writeString(Hive::ClassesRoot, u"PNXClientCom.Other\\CLSID", u"", u"{0}"));
  const std::string before = HiveText();
  ASSERT_TRUE(Registry::writeString(Hive::ClassesRoot,
                                    u"CLSID\\{D52D7450-71DE-4D95-BC10-53A6521A74FC}\\Stale", u"", u"old"));

  ASSERT_EQ(registerServer(PNXCLIENTCOM_PATH, false), hr::ok);
  auto str = [](std::u16string_view key, std::u16string_view name = u"") {
    auto v = Registry::readString(Hive::ClassesRoot, key, name);
    return v ? plat::utf16ToUtf8(*v) : std::string("<none>");
  };
  const std::u16string cls = u"CLSID\\{D52D7450-71DE-4D95-BC10-53A6521A74FC}";
  EXPECT_EQ(str(u"PNXClientCom.PNXAuthen.1"), "CPNXAuthen Object");
  EXPECT_EQ(str(u"PNXClientCom.PNXAuthen.1\\CLSID"), "{D52D7450-71DE-4D95-BC10-53A6521A74FC}");
  EXPECT_EQ(str(u"PNXClientCom.PNXAuthen"), "CPNXAuthen Object");
  EXPECT_EQ(str(u"PNXClientCom.PNXAuthen\\CLSID"), "{D52D7450-71DE-4D95-BC10-53A6521A74FC}");
  EXPECT_EQ(str(u"PNXClientCom.PNXAuthen\\CurVer"), "PNXClientCom.PNXAuthen.1");
  EXPECT_EQ(str(cls), "CPNXAuthen Object");
  EXPECT_EQ(str(cls, u"AppID"), "");
  EXPECT_EQ(str(cls + u"\\ProgID"), "PNXClientCom.PNXAuthen.1");
  EXPECT_EQ(str(cls + u"\\VersionIndependentProgID"), "PNXClientCom.PNXAuthen");
  EXPECT_TRUE(Registry::keyExists(Hive::ClassesRoot, cls + u"\\Programmable"));
  EXPECT_EQ(str(cls + u"\\InprocServer32"), plat::utf16ToUtf8(plat::PathMap::fromHost(PNXCLIENTCOM_PATH)));
  EXPECT_EQ(str(cls + u"\\InprocServer32", u"ThreadingModel"), "apartment");
  EXPECT_EQ(str(cls + u"\\TypeLib"), "{3F6D5F8E-1D0E-4306-9039-75F0E4FF4B2E}");
  EXPECT_FALSE(Registry::keyExists(Hive::ClassesRoot, cls + u"\\Stale"));  // replaced whole
  EXPECT_EQ(str(u"TypeLib\\{3F6D5F8E-1D0E-4306-9039-75F0E4FF4B2E}\\1.0"), "PNXClientCom 1.0 类型库");
  EXPECT_EQ(str(u"Interface\\{1C3DDF13-A238-4DF1-939D-96A23E5036F4}"), "IPNXAuthen");

  ASSERT_EQ(registerServer(PNXCLIENTCOM_PATH, true), hr::ok);
  EXPECT_EQ(HiveText(), before);
  EXPECT_TRUE(Registry::keyExists(Hive::ClassesRoot, u"CLSID"));
  void* out = nullptr;
  EXPECT_EQ(createInstance(kProgIdPNXAuthen, kIidIPNXAuthen, &out), hr::classString);
}

TEST_F(PNXAuthenTest, ObjectAnswersItsInterfacesAndKeepsTheLibraryWhileAlive) {
  void* p = nullptr;
  for (const Guid* iid : {&kIidUnknown, &kIidDispatch, &kIidIPNXAuthen}) {
    ASSERT_EQ(obj_->QueryInterface(*iid, &p), hr::ok);
    EXPECT_EQ(p, static_cast<void*>(obj_));
    obj_->Release();
  }
  ASSERT_EQ(obj_->QueryInterface(kIidProvideClassInfo, &p), hr::ok);
  auto* classInfo = static_cast<IProvideClassInfoLike*>(p);
  ITypeInfoLite* info = nullptr;
  ASSERT_EQ(classInfo->GetClassInfo(&info), hr::ok);
  TypeAttr attr;
  info->GetTypeAttr(&attr);
  EXPECT_EQ(attr.guid, kClsidCPNXAuthen);
  EXPECT_EQ(attr.kind, TypeKind::CoClass);
  info->Release();
  classInfo->Release();
  EXPECT_EQ(obj_->QueryInterface(kIidClassFactory, &p), hr::noInterface);
  EXPECT_EQ(p, nullptr);

  EXPECT_EQ(freeUnusedLibraries(), 0);
  IPNXAuthen* byClsid = nullptr;
  ASSERT_EQ(createInstance(u"{d52d7450-71de-4d95-bc10-53a6521a74fc}", kIidIPNXAuthen,
                           reinterpret_cast<void**>(&byClsid)),
            hr::ok);
  EXPECT_EQ(byClsid->AddRef(), 2u);
  EXPECT_EQ(byClsid->Release(), 1u);
  EXPECT_EQ(byClsid->Release(), 0u);
  EXPECT_EQ(obj_->Release(), 0u);
  obj_ = nullptr;
  EXPECT_EQ(freeUnusedLibraries(), 1);
}

TEST_F(PNXAuthenTest, LoadingJoinsTheMultithreadedApartmentOnlyWhereItCan) {
  obj_->Release();
  obj_ = nullptr;
  ASSERT_EQ(freeUnusedLibraries(), 1);
  std::thread([] {
    auto cycle = [] {
      IPNXAuthen* o = nullptr;
      ASSERT_EQ(createInstance(kProgIdPNXAuthen, kIidIPNXAuthen, reinterpret_cast<void**>(&o)), hr::ok);
      o->Release();
      ASSERT_EQ(freeUnusedLibraries(), 1);
    };
    // A host thread in a single-threaded apartment: the library cannot join the other
    // kind, and its unloading leaves the host's apartment alone.
    ASSERT_EQ(coInitialize(true), hr::ok);
    cycle();
    EXPECT_EQ(coInitialize(true), hr::falseResult);
    coUninitialize();
    coUninitialize();
    // A thread in no apartment: the library's loading joins the multithreaded one, its
    // unloading leaves it.
    IPNXAuthen* o = nullptr;
    ASSERT_EQ(createInstance(kProgIdPNXAuthen, kIidIPNXAuthen, reinterpret_cast<void**>(&o)), hr::ok);
    EXPECT_EQ(coInitialize(true), hr::changedMode);
    o->Release();
    ASSERT_EQ(freeUnusedLibraries(), 1);
    EXPECT_EQ(coInitialize(true), hr::ok);
    coUninitialize();
  }).join();
}

TEST_F(PNXAuthenTest, NamesIgnoreCaseAndTypeInformationNeedsTheRegisteredLibrary) {
  std::u16string n[] = {u"loginstatic", u"GETONETOKENNEW", u"LoginStatic2"};
  char16_t* names[] = {n[0].data(), n[1].data(), n[2].data()};
  int32_t ids[3];
  EXPECT_EQ(obj_->GetIDsOfNames(kIidNull, names, 2, 0, ids), hr::ok);
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[1], 16);
  EXPECT_EQ(obj_->GetIDsOfNames(kIidNull, names, 3, 0, ids), hr::dispUnknownName);
  EXPECT_EQ(ids[2], kDispIdUnknown);

  uint32_t count = 9;
  ASSERT_EQ(obj_->GetTypeInfoCount(&count), hr::ok);
  EXPECT_EQ(count, 1u);
  ITypeInfoLite* info = nullptr;
  EXPECT_EQ(obj_->GetTypeInfo(1, 0, &info), hr::dispBadIndex);
  ASSERT_EQ(obj_->GetTypeInfo(0, 0, &info), hr::ok);
  FuncInfo f;
  ASSERT_EQ(info->GetFuncInfo(8, &f), hr::ok);
  EXPECT_EQ(f.id, 9);
  EXPECT_EQ(plat::utf16ToUtf8(f.name), "LoginUSBEkey");
  EXPECT_EQ(plat::utf16ToUtf8(f.help), "方法LoginUSBEkey");
  ASSERT_EQ(f.paramCount, 7);
  EXPECT_EQ(plat::utf16ToUtf8(f.params[6]), "bstrResult");
  EXPECT_EQ(info->GetFuncInfo(16, &f), hr::dispBadIndex);
  BStr help = nullptr;
  info->GetDocumentation(kDispIdUnknown, nullptr, &help);
  EXPECT_EQ(Take(help), "IPNXAuthen 接口");
  info->Release();

  // Without the registered type library there is no type information.
  ASSERT_EQ(registerServer(PNXCLIENTCOM_PATH, true), hr::ok);
  ASSERT_EQ(obj_->GetTypeInfoCount(&count), hr::ok);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(obj_->GetTypeInfo(0, 0, &info), hr::typeLibNotRegistered);
}

TEST_F(PNXAuthenTest, InvokeChecksItsArgumentsAndConvertsThemToText) {
  auto invoke = [&](int32_t id, std::vector<Variant>& args, Variant* result, int32_t* named = nullptr,
                    uint32_t namedCount = 0, uint32_t* argErr = nullptr) {
    DispParams p{args.data(), named, static_cast<uint32_t>(args.size()), namedCount};
    return obj_->Invoke(id, kIidNull, 0, kDispatchMethod, &p, result, nullptr, argErr);
  };
  Variant result;
  EXPECT_EQ(obj_->Invoke(1, kIidNull, 0, kDispatchMethod, nullptr, &result, nullptr, nullptr),
            hr::dispBadVarType);
  std::vector<Variant> eight(8, intVariant(1));
  EXPECT_EQ(invoke(1, eight, &result), hr::dispBadParamCount);
  EXPECT_EQ(invoke(17, eight, &result), hr::dispBadParamCount);  // counted before the id is looked up
  std::vector<Variant> four(4, intVariant(1));
  EXPECT_EQ(invoke(1, four, &result), hr::dispBadParamCount);
  int32_t named = 0;
  EXPECT_EQ(invoke(4, four, &result, &named, 1), hr::dispNoNamedArgs);
  int32_t put = kDispIdPropertyPut;
  EXPECT_EQ(invoke(4, four, &result, &put, 1), hr::dispBadParamCount);  // allowed, then counted
  EXPECT_EQ(invoke(17, four, &result), hr::dispMemberNotFound);
  EXPECT_EQ(invoke(0, four, &result), hr::dispMemberNotFound);

  // Null cannot be a text: the error index names it (last argument first).
  std::vector<Variant> withNull = {intVariant(1), Variant{}};
  withNull[1].vt = Vt::Null;
  std::vector<Variant> one = {withNull[1]};
  uint32_t argErr = 99;
  EXPECT_EQ(invoke(4, one, &result, nullptr, 0, &argErr), hr::dispTypeMismatch);
  EXPECT_EQ(argErr, 0u);
  EXPECT_EQ(result.vt, Vt::Empty);

  // Numbers become decimal texts in place: five numbers reach the step as texts.
  std::vector<Variant> numbers = {intVariant(5), intVariant(4), intVariant(3), intVariant(2), intVariant(1)};
  ASSERT_EQ(invoke(3, numbers, &result), hr::ok);  // LoginECard: user "3" has no static login
  ASSERT_EQ(result.vt, Vt::BStr);
  EXPECT_EQ(plat::utf16ToUtf8(bstrView(result.bstr)), "0x4819^$^[3]该帐号尚未通过静态认证");
  variantClear(result);
  for (size_t i = 0; i < numbers.size(); ++i) {
    ASSERT_EQ(numbers[i].vt, Vt::BStr);
    EXPECT_EQ(plat::utf16ToUtf8(bstrView(numbers[i].bstr)), std::to_string(5 - i));
    variantClear(numbers[i]);
  }
  // A by-reference port of the right value: the login goes through.
  Variant port = intVariant(udp_->port());
  Variant portRef;
  portRef.vt = Vt::ByRef;
  portRef.ref = &port;
  std::vector<Variant> login = {textVariant(u"app7"), textVariant(u"pw-alice"), textVariant(u"alice"),
                                portRef, textVariant(plat::utf8ToUtf16(address_))};
  ASSERT_EQ(invoke(1, login, &result), hr::ok);
  EXPECT_EQ(SplitResult(plat::utf16ToUtf8(bstrView(result.bstr)))[0], "0x4510");
  EXPECT_EQ(port.vt, Vt::I4);
  variantClear(result);
  for (Variant& v : login) variantClear(v);
  // No result variant: the text is dropped.
  std::vector<Variant> user = {textVariant(u"nobody")};
  EXPECT_EQ(invoke(4, user, nullptr), hr::ok);
  variantClear(user[0]);
}

TEST_F(PNXAuthenTest, StaticLoginsGiveTheStepsTextOrTheirFamilysFormats) {
  // Success: the step's text alone.
  auto parts = SplitResult(LoginStatic(address_.c_str(), Port().c_str(), "alice", "pw-alice"));
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0], "0x4510");
  EXPECT_EQ(parts[1], "nick-alice");
  EXPECT_TRUE(AuthPeer::DecodeToken(parts[3], "tk-alice", "sig8").signatureMatches);
  // A refusal: the reply code in front of the step's text.
  EXPECT_EQ(LoginStatic(address_.c_str(), Port().c_str(), "alice", "wrong"),
            "0x4512^$^接受信息2失败，认证失败，或者没有Content");
  EXPECT_EQ(LoginStatic(address_.c_str(), Port().c_str(), "bob", "pw-bob"),
            "0x4516^$^认证成功，还需要后续密宝或者安全卡认证【msg=0x4516】。");
  // A local failure: family code, local code, text. "null" is a port text that is no port.
  EXPECT_EQ(LoginStatic(address_.c_str(), "null", "alice", "pw-alice"),
            "0x4515^$^1004^$^发送信息失败，错误码为：22。");
  EXPECT_EQ(LoginStatic(address_.c_str(), " NULL", "alice", "pw-alice"),
            "0x4515^$^1004^$^发送信息失败，错误码为：22。");

  // New message set: 0x4510 is below its bound, a local failure of the family.
  BStr r = nullptr;
  ASSERT_EQ(obj_->LoginStaticNew(Text(address_), Text(Port()), Text("bob"), Text("pw-bob"), Text("app7"),
                                 Text("e"), &r),
            hr::ok);
  EXPECT_EQ(Take(r), "0x5015^$^17680^$^接受信息2失败，认证失败，或者没有Content");
}

TEST_F(PNXAuthenTest, AbsentAddressPortAndUrlGoToTheConfiguredServer) {
  // The peers of this test listen on the configured address: UDP on its own port, HTTP
  // on the default port 8171.
  HttpAuthPeer defaultHttp(address_, 8171);
  defaultHttp.AddAccount("alice", Account::Make("alice", "pw-alice"));
  AuthPeer defaultUdp(*plat::parseIpv4(address_), 8025);
  defaultUdp.AddAccount("alice", Account::Make("alice", "pw-alice"));
  // "NULL" and the empty text both leave the port to the transport's default.
  EXPECT_EQ(SplitResult(LoginStatic(address_.c_str(), "NULL", "alice", "pw-alice"))[0], "0x4510");
  EXPECT_EQ(SplitResult(LoginStatic(address_.c_str(), "", "alice", "pw-alice"))[0], "0x4510");
  EXPECT_EQ(defaultUdp.requestCount(), 4u);
  BStr r = nullptr;
  ASSERT_EQ(obj_->StaticAuthURL(Text(""), Text("alice"), Text("pw-alice"), Text("app7"), &r), hr::ok);
  EXPECT_EQ(SplitResult(Take(r))[0], "0x4510");
  ASSERT_EQ(defaultHttp.requests().size(), 1u);
  EXPECT_EQ(defaultHttp.requests()[0].path, "/cas/Login.Validate.Account.Agent");
  // The USB challenge hands "NULL" over as an address text, which resolves to nothing:
  // the transport's configured address answers. (An absent address would be this host.)
  // A fresh object: an engine keeps the first address it resolved.
  IPNXAuthen* fresh = nullptr;
  ASSERT_EQ(createInstance(kProgIdPNXAuthen, kIidIPNXAuthen, reinterpret_cast<void**>(&fresh)), hr::ok);
  ASSERT_EQ(fresh->GetUSBEkeyChallenge(Text("NULL"), Text(Port()), &r), hr::ok);
  EXPECT_EQ(Take(r), "0x4910^$^CH-4711");
  fresh->Release();
}

TEST_F(PNXAuthenTest, SecondFactorsUsbAndTokensGiveTheirFamilysTexts) {
  BStr r = nullptr;
  // Without a static login over this object: the refusal code 0x4719 as a reply code.
  ASSERT_EQ(
      obj_->LoginEKey(Text(address_), Text(Port()), Text("bob"), Text("123456"), Text("1"), Text("c"), &r),
      hr::ok);
  EXPECT_EQ(Take(r), "0x4719^$^[bob]该帐号尚未通过静态认证");
  ASSERT_EQ(obj_->GetOneToken(Text("bob"), &r), hr::ok);
  EXPECT_EQ(Take(r), "Fail");
  LoginStatic(address_.c_str(), Port().c_str(), "bob", "pw-bob");
  ASSERT_EQ(obj_->GetOneToken(Text("bob"), &r), hr::ok);
  EXPECT_EQ(Take(r), "Fail");  // a second factor is owed
  ASSERT_EQ(obj_->LoginECard(Text(address_), Text(Port()), Text("bob"), Text("A1B2"), Text("1"), &r), hr::ok);
  EXPECT_EQ(SplitResult(Take(r))[0], "0x4810");
  ASSERT_EQ(obj_->GetOneToken(Text("bob"), &r), hr::ok);
  auto token = SplitResult(Take(r));
  ASSERT_EQ(token.size(), 3u);
  EXPECT_EQ(token[0], "nick-bob");
  // Another object has its own engine: no record there.
  IPNXAuthen* other = nullptr;
  ASSERT_EQ(createInstance(kProgIdPNXAuthen, kIidIPNXAuthen, reinterpret_cast<void**>(&other)), hr::ok);
  ASSERT_EQ(other->GetOneToken(Text("bob"), &r), hr::ok);
  EXPECT_EQ(Take(r), "Fail");
  other->Release();

  ASSERT_EQ(obj_->GetUSBEkeyChallenge(Text(address_), Text(Port()), &r), hr::ok);
  EXPECT_EQ(Take(r), "0x4910^$^CH-4711");
  ASSERT_EQ(obj_->GetUSBEkeyChallenge(Text(address_), Text("null"), &r), hr::ok);
  EXPECT_EQ(Take(r), "0x4911^$^1004^$^");  // the step leaves its text untouched
  udp_->AddUsbKey("SN-1", {"answer-1", "alice"});
  ASSERT_EQ(obj_->LoginUSBEkey(Text(address_), Text(Port()), Text("SN-1"), Text("CH-4711"), Text("answer-1"),
                               Text("0"), &r),
            hr::ok);
  EXPECT_EQ(SplitResult(Take(r))[0], "0x4A10");
  ASSERT_EQ(obj_->LoginUSBEkey(Text(address_), Text(Port()), Text("SN-1"), Text("CH-4711"), Text("wrong"),
                               Text("0"), &r),
            hr::ok);
  EXPECT_EQ(Take(r), "0x4A12^$^");  // the step leaves its text untouched on a refusal
  ASSERT_EQ(obj_->GetOneTokenNew(Text("alice"), &r), hr::ok);
  EXPECT_EQ(Take(r), "Fail");
}

TEST_F(PNXAuthenTest, HttpLoginsAndBadRepliesGiveThePartsTexts) {
  BStr r = nullptr;
  const std::string url = Url(HttpAuthPeer::kPathStatic);
  ASSERT_EQ(obj_->StaticAuthURL(Text(url), Text("alice"), Text("pw-alice"), Text("app7"), &r), hr::ok);
  auto parts = SplitResult(Take(r));
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0], "0x4510");
  EXPECT_TRUE(AuthPeer::DecodeToken(parts[3], "tk-alice", "sig8").signatureMatches);

  http_->SetFault(HttpFault::NoSeparators);
  ASSERT_EQ(obj_->StaticAuthURL(Text(url), Text("alice"), Text("pw-alice"), Text("app7"), &r), hr::ok);
  EXPECT_EQ(Take(r), "0x4515^$^3101^$^AnalyzeURLContent Failed");
  http_->SetFault(HttpFault::FourChars);
  ASSERT_EQ(obj_->StaticAuthURLNew(Text(Url(HttpAuthPeer::kPathStaticNew)), Text("alice"), Text("pw-alice"),
                                   Text("app7"), Text("east"), &r),
            hr::ok);
  EXPECT_EQ(Take(r), "0x5015^$^3101^$^0x45");
}

TEST_F(PNXAuthenTest, LongResultsAreCutAfterTheirLastWholeCharacter) {
  // A reply message of one letter and 400 three-byte characters: the formatted result
  // would run past its 1,024-byte buffer.
  Account eve = Account::Make("eve", "pw");
  eve.staticReply = 0x4517;
  std::string message = "a";
  for (int i = 0; i < 400; ++i) message += "中";
  eve.staticMessage = message;
  http_->AddAccount("eve", eve);
  BStr r = nullptr;
  ASSERT_EQ(
      obj_->StaticAuthURL(Text(Url(HttpAuthPeer::kPathStatic)), Text("eve"), Text("pw"), Text("app7"), &r),
      hr::ok);
  std::string text = Take(r);
  // "0x4517^$^" and "a" are 10 bytes; 337 characters of 3 bytes fill up to byte 1,021.
  EXPECT_EQ(text.size(), 1021u);
  EXPECT_EQ(text, "0x4517^$^a" + message.substr(1, 337 * 3));
  EXPECT_EQ(obj_->GetOneToken(Text("x"), nullptr), hr::pointer);
}

}  // namespace
