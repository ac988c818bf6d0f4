// The class CPNXAuthen: its interfaces, late-bound calls and the sixteen methods.
#include "auth/com/PNXAuthen.h"

#include <cstdio>
#include <new>
#include <string>

#include "auth/com/PNXModule.h"
#include "auth/com/PNXTypeLib.h"
#include "platform/pxcom/Runtime.h"
#include "platform/text/CodePage.h"

using namespace pxcom;

namespace {

// How a login method turns the step's code into its result text.
struct Family {
  int success;              // the step's text alone
  int bound;                // codes below it are local failures
  const char* localFormat;  // code in decimal, step text
};

// UDP and URL variants of one login share an entry, for example ids 1 and 5. Ids 4, 8 and 16 have
// no family and give null, so ResultText has to deal with them before it asks here.
const Family* FamilyOf(int32_t id) {
  static const Family kStatic{0x4510, 0x4000, "0x4515^$^%d^$^%s"};
  static const Family kEKey{0x4710, 0x4000, "0x4718^$^%d^$^%s"};
  static const Family kECard{0x4810, 0x4000, "0x4820^$^%d^$^%s"};
  // The bound decides which codes count as replies: 0x4A12 is passed on as "0x4A12^$^...", while a
  // code below 0x4A00 is wrapped in the 0x4A16 format.
  static const Family kUsb{0x4A10, 0x4A00, "0x4A16^$^%d^$^%s"};
  static const Family kStaticNew{0x5010, 0x5000, "0x5015^$^%d^$^%s"};
  static const Family kEKeyNew{0x5110, 0x5000, "0x5118^$^%d^$^%s"};
  static const Family kECardNew{0x5210, 0x5000, "0x5220^$^%d^$^%s"};
  switch (id) {
    case 1:
    case 5:
      return &kStatic;
    case 2:
    case 6:
      return &kEKey;
    case 3:
    case 7:
      return &kECard;
    case 9:
      return &kUsb;
    case 10:
    case 13:
      return &kStaticNew;
    case 11:
    case 14:
      return &kEKeyNew;
    case 12:
    case 15:
      return &kECardNew;
    default:
      return nullptr;
  }
}

// The formatted result, held to the format buffer: a text that does not fit is cut
// after its last whole character.
std::string Compose(const char* format, int code, const char* text) {
  // The first pass only measures. A formatting error gives a negative length, which the next line
  // turns into an empty string.
  int n = std::snprintf(nullptr, 0, format, code, text);
  std::string s(static_cast<size_t>(n > 0 ? n : 0), '\0');
  std::snprintf(s.data(), s.size() + 1, format, code, text);
  const size_t limit = CPNXAuthen::kFormatBuffer - 1;
  if (s.size() <= limit) return s;
  // Tries the lengths 1023 down to 1020. A head that ends inside a character does not survive the
  // round trip through UTF-16, so the first one that does ends on a character boundary. With 10
  // single bytes followed by three-byte characters, 1023 and 1022 fail and 1021 (10 + 337 * 3) is
  // kept.
  for (size_t cut = limit; cut + 4 > limit && cut > 0; --cut) {
    std::string head = s.substr(0, cut);
    if (plat::toCodePage(plat::fromCodePage(head)) == head) return head;
  }
  // Reached when none of the four lengths survives the round trip, as with bytes that are invalid
  // further forward; the text is then cut at the plain byte limit.
  return s.substr(0, limit);
}

// Picks the result format by method and code. For id 1, code 0x4510 gives the step's text alone,
// 0x4512 gives "0x4512^$^text", and 1004, being below 0x4000, gives "0x4515^$^1004^$^text". For id
// 10 the code 0x4510 is below 0x5000 and so becomes "0x5015^$^17680^$^text".
std::string ResultText(int32_t id, int code, const char* out) {
  // The token methods signal success with 0, unlike the logins, and drop the step's text on
  // failure.
  if (id == 4 || id == 16) return code == 0 ? std::string(out) : std::string("Fail");
  // Every code other than 0x4910 takes the same format here; there is no separate form for reply
  // codes.
  if (id == 8) return code == 0x4910 ? std::string(out) : Compose("0x4911^$^%d^$^%s", code, out);
  const Family* f = FamilyOf(id);
  if (code == f->success) return out;
  if (code < f->bound) return Compose(f->localFormat, code, out);
  return Compose("0x%04X^$^%s", code, out);
}

}  // namespace

// The reference count starts at zero, so the creator must take a reference, normally through
// QueryInterface, before anything calls Release.
CPNXAuthen::CPNXAuthen() {
  // Paired with the unlock in the destructor: the library must stay loaded as long as an object's
  // code can still be called.
  PNXModuleLock();
  m_engine.SetConfigPath("C:\\PNXLib.ini");
}

CPNXAuthen::~CPNXAuthen() {
  PNXModuleUnlock();
}

// Unknown, dispatch and the component's own interface all yield the same pointer, which keeps the
// object's identity comparable. The casts matter because the two base classes sit at different
// addresses within the object.
HResult CPNXAuthen::QueryInterface(const Guid& iid, void** out) {
  if (!out) return hr::pointer;
  if (iid == kIidUnknown || iid == kIidIPNXAuthen || iid == kIidDispatch) {
    *out = static_cast<IPNXAuthen*>(this);
  } else if (iid == kIidProvideClassInfo) {
    *out = static_cast<IProvideClassInfoLike*>(this);
  } else {
    *out = nullptr;
    return hr::noInterface;
  }
  AddRef();
  return hr::ok;
}

uint32_t CPNXAuthen::AddRef() {
  return static_cast<uint32_t>(++m_cRef);
}

uint32_t CPNXAuthen::Release() {
  // The count is copied to a local because the member no longer exists once the object has deleted
  // itself.
  int32_t left = --m_cRef;
  if (left == 0) delete this;
  return static_cast<uint32_t>(left);
}

// Looks at the registration on each call, so the answer drops to 0 when the type library is
// unregistered during the object's life.
HResult CPNXAuthen::GetTypeInfoCount(uint32_t* count) {
  if (!count) return hr::pointer;
  *count = typeLibRegistered(kPNXClientComLib) ? 1 : 0;
  return hr::ok;
}

HResult CPNXAuthen::GetTypeInfo(uint32_t index, uint32_t, ITypeInfoLite** out) {
  if (!out) return hr::pointer;
  *out = nullptr;
  if (index != 0) return hr::dispBadIndex;
  if (!typeLibRegistered(kPNXClientComLib)) return hr::typeLibNotRegistered;
  *out = newTypeInfo(kPNXClientComLib, kIPNXAuthenDesc);
  return *out ? hr::ok : hr::outOfMemory;
}

// Unlike GetTypeInfo, this describes the class itself and not its dispatch interface.
HResult CPNXAuthen::GetClassInfo(ITypeInfoLite** out) {
  if (!out) return hr::pointer;
  *out = nullptr;
  if (!typeLibRegistered(kPNXClientComLib)) return hr::typeLibNotRegistered;
  *out = newTypeInfo(kPNXClientComLib, kCPNXAuthenDesc);
  return *out ? hr::ok : hr::outOfMemory;
}

HResult CPNXAuthen::GetIDsOfNames(const Guid&, char16_t** names, uint32_t count, uint32_t, int32_t* ids) {
  if (!names || !ids) return hr::pointer;
  HResult result = hr::ok;
  // The loop goes on after an unknown name, so every slot of ids is filled: "loginstatic",
  // "GETONETOKENNEW", "LoginStatic2" give 1, 16 and kDispIdUnknown, with dispUnknownName as the
  // overall result.
  for (uint32_t i = 0; i < count; ++i) {
    const FuncInfo* f = names[i] ? findMethod(kIPNXAuthenDesc, std::u16string_view(names[i])) : nullptr;
    ids[i] = f ? f->id : kDispIdUnknown;
    if (!f) result = hr::dispUnknownName;
  }
  return result;
}

HResult CPNXAuthen::Invoke(int32_t id, const Guid&, uint32_t, uint16_t, DispParams* params, Variant* result,
                           ExcepInfo*, uint32_t* argErr) {
  if (!params) return hr::dispBadVarType;
  // Keeps the count within the in array below. It comes before the id lookup, so eight arguments
  // to an unknown id report a bad count, not a missing member.
  if (params->count > 7) return hr::dispBadParamCount;
  // A single property-put name is tolerated; its argument is then counted like a positional one.
  if (params->namedCount > 0 &&
      !(params->namedCount == 1 && params->namedIds && params->namedIds[0] == kDispIdPropertyPut))
    return hr::dispNoNamedArgs;
  const FuncInfo* method = findMethod(kIPNXAuthenDesc, id);
  if (!method) return hr::dispMemberNotFound;
  if (params->count != method->inCount) return hr::dispBadParamCount;
  if (params->count > 0 && !params->args) return hr::dispBadVarType;
  // Converts in place: the caller's variants become texts and stay so after the call, and the
  // caller clears them. If one fails, those before it remain converted. argErr receives the array
  // index, which counts from the last argument.
  for (uint32_t i = 0; i < params->count; ++i) {
    Variant& arg = params->args[i];
    if (arg.vt == Vt::BStr) continue;
    HResult h = variantToText(arg);
    if (!succeeded(h)) {
      if (argErr) *argErr = i;
      return h == hr::outOfMemory ? h : hr::dispTypeMismatch;
    }
  }
  BStr in[7] = {};
  // Late-bound arguments arrive last first. For LoginStatic args[4] is the IP and becomes in[0],
  // while args[0] is the APPID and becomes in[4]. The strings are only borrowed.
  for (uint32_t i = 0; i < params->count; ++i) in[i] = params->args[params->count - 1 - i].bstr;
  BStr text = nullptr;
  HResult h = Call(id, in, &text);
  if (!succeeded(h)) return h;
  // The text passes to the caller's variant; without one it must be freed here.
  if (result) {
    result->vt = Vt::BStr;
    result->bstr = text;
  } else {
    bstrFree(text);
  }
  return hr::ok;
}

// Common path of the direct methods and Invoke. The id must be one that findMethod knows: Invoke
// has checked it, and the direct methods pass constants.
HResult CPNXAuthen::Call(int32_t id, const BStr* in, BStr* result) {
  if (!result) return hr::pointer;
  *result = nullptr;
  try {
    const FuncInfo* method = findMethod(kIPNXAuthenDesc, id);
    // Owns the converted bytes that arg points into, so it must outlive the engine call. Six is
    // the longest input list among the methods.
    std::string text[6];
    const char* arg[6] = {};
    for (uint16_t i = 0; i < method->inCount; ++i) {
      text[i] = plat::toCodePage(bstrView(in[i]));
      arg[i] = text[i].c_str();
    }
    // Absent values: "NULL" as address or port of the UDP logins, an empty URL.
    const bool udpLogin = (id >= 1 && id <= 3) || (id >= 10 && id <= 12);
    const bool urlLogin = (id >= 5 && id <= 7) || (id >= 13 && id <= 15);
    if (udpLogin) {
      // The match is exact: "null" or " NULL" stays a text and fails later as a port. Ids 8 and 9
      // are left out, so they hand "NULL" to the engine as it is.
      for (int i = 0; i < 2; ++i)
        if (text[i] == "NULL") arg[i] = nullptr;
    }
    if (urlLogin && text[0].empty()) arg[0] = nullptr;

    // Zeroed because some steps leave the text untouched on failure; the result then ends in an
    // empty text, as in "0x4911^$^1004^$^".
    char out[AuthEngine::kOutSize] = {};
    const char** a = arg;
    int code = 0;
    // The engine takes address and port, or the URL, after the output buffer, while the interface
    // puts them first. Hence a[0] and a[1] come last in these calls.
    switch (id) {
      case 1:
        code = m_engine.LoginStatic(a[2], a[3], a[4], out, a[0], a[1]);
        break;
      case 2:
        code = m_engine.LoginEKey(a[2], a[3], a[4], a[5], out, a[0], a[1]);
        break;
      case 3:
        code = m_engine.LoginECard(a[2], a[3], a[4], out, a[0], a[1]);
        break;
      case 4:
        code = m_engine.GetOneToken(a[0], out);
        break;
      case 5:
        code = m_engine.StaticAuthURL(a[1], a[2], a[3], out, a[0]);
        break;
      case 6:
        code = m_engine.EKeyAuthURL(a[1], a[2], a[3], a[4], out, a[0]);
        break;
      case 7:
        code = m_engine.ECardAuthURL(a[1], a[2], a[3], out, a[0]);
        break;
      case 8:
        code = m_engine.GetUSBEkeyChallenge(out, a[0], a[1]);
        break;
      case 9:
        code = m_engine.LoginUSBEkey(a[2], a[3], a[4], a[5], out, a[0], a[1]);
        break;
      case 10:
        code = m_engine.LoginStaticNew(a[2], a[3], a[4], a[5], out, a[0], a[1]);
        break;
      case 11:
        code = m_engine.LoginEKeyNew(a[2], a[3], a[4], a[5], out, a[0], a[1]);
        break;
      case 12:
        code = m_engine.LoginECardNew(a[2], a[3], a[4], out, a[0], a[1]);
        break;
      case 13:
        code = m_engine.StaticAuthURLNew(a[1], a[2], a[3], a[4], out, a[0]);
        break;
      case 14:
        code = m_engine.EKeyAuthURLNew(a[1], a[2], a[3], a[4], out, a[0]);
        break;
      case 15:
        code = m_engine.ECardAuthURLNew(a[1], a[2], a[3], out, a[0]);
        break;
      case 16:
        code = m_engine.GetOneTokenNew(a[0], out);
        break;
      default:
        return hr::dispMemberNotFound;
    }
    // Guarantees a terminator before ResultText reads the buffer as a C string.
    out[AuthEngine::kOutSize - 1] = 0;
    *result = bstrAlloc(plat::fromCodePage(ResultText(id, code, out)));
    // A refused login also returns ok; its outcome is found only in the text.
    return hr::ok;
  } catch (const std::bad_alloc&) {
    // Keeps an allocation failure from crossing the interface as an exception.
    return hr::outOfMemory;
  }
}

// Here and in the methods below, the array order must match the a[] indexes in Call's switch and
// the parameter order that Invoke restores.
HResult CPNXAuthen::LoginStatic(BStr IP, BStr Port, BStr UserID, BStr Password, BStr APPID, BStr* Result) {
  const BStr in[] = {IP, Port, UserID, Password, APPID};
  return Call(1, in, Result);
}
HResult CPNXAuthen::LoginEKey(BStr IP, BStr Port, BStr UserID, BStr EKeyPassword, BStr EKeyType,
                              BStr Challenge, BStr* Result) {
  const BStr in[] = {IP, Port, UserID, EKeyPassword, EKeyType, Challenge};
  return Call(2, in, Result);
}
// Depends on engine state: a static login for the user must have gone through on this same object,
// otherwise the step refuses.
HResult CPNXAuthen::LoginECard(BStr IP, BStr Port, BStr UserID, BStr ECardPassword, BStr ECardType,
                               BStr* Result) {
  const BStr in[] = {IP, Port, UserID, ECardPassword, ECardType};
  return Call(3, in, Result);
}
// The single parameter's address serves as a one-element array. A user who still owes a second
// factor gets "Fail".
HResult CPNXAuthen::GetOneToken(BStr UserID, BStr* Result) {
  return Call(4, &UserID, Result);
}
HResult CPNXAuthen::StaticAuthURL(BStr URL, BStr UserID, BStr Password, BStr APPID, BStr* Result) {
  const BStr in[] = {URL, UserID, Password, APPID};
  return Call(5, in, Result);
}
HResult CPNXAuthen::EKeyAuthURL(BStr URL, BStr UserID, BStr EKeyPwd, BStr EKeyType, BStr Challenge,
                                BStr* Result) {
  const BStr in[] = {URL, UserID, EKeyPwd, EKeyType, Challenge};
  return Call(6, in, Result);
}
HResult CPNXAuthen::ECardAuthURL(BStr URL, BStr UserID, BStr ECardPWD, BStr ECardType, BStr* Result) {
  const BStr in[] = {URL, UserID, ECardPWD, ECardType};
  return Call(7, in, Result);
}
HResult CPNXAuthen::GetUSBEkeyChallenge(BStr bstrIP, BStr bstrPort, BStr* bstrResult) {
  const BStr in[] = {bstrIP, bstrPort};
  return Call(8, in, bstrResult);
}
HResult CPNXAuthen::LoginUSBEkey(BStr bstrIP, BStr bstrPort, BStr bstrSerialNo, BStr bstrChallenge,
                                 BStr bstrUSBEkey, BStr bstrAutomatic, BStr* bstrResult) {
  const BStr in[] = {bstrIP, bstrPort, bstrSerialNo, bstrChallenge, bstrUSBEkey, bstrAutomatic};
  return Call(9, in, bstrResult);
}
HResult CPNXAuthen::LoginStaticNew(BStr IP, BStr Port, BStr UserID, BStr Password, BStr APPID, BStr AREA,
                                   BStr* Result) {
  const BStr in[] = {IP, Port, UserID, Password, APPID, AREA};
  return Call(10, in, Result);
}
HResult CPNXAuthen::LoginEKeyNew(BStr IP, BStr Port, BStr UserID, BStr EKeyPassword, BStr EKeyType,
                                 BStr Challenge, BStr* Result) {
  const BStr in[] = {IP, Port, UserID, EKeyPassword, EKeyType, Challenge};
  return Call(11, in, Result);
}
HResult CPNXAuthen::LoginECardNew(BStr IP, BStr Port, BStr UserID, BStr ECardPassword, BStr ECardType,
                                  BStr* Result) {
  const BStr in[] = {IP, Port, UserID, ECardPassword, ECardType};
  return Call(12, in, Result);
}
HResult CPNXAuthen::StaticAuthURLNew(BStr URL, BStr UserID, BStr Password, BStr APPID, BStr AREA,
                                     BStr* Result) {
  const BStr in[] = {URL, UserID, Password, APPID, AREA};
  return Call(13, in, Result);
}
HResult CPNXAuthen::EKeyAuthURLNew(BStr URL, BStr UserID, BStr EKeyPwd, BStr EKeyType, BStr Challenge,
                                   BStr* Result) {
  const BStr in[] = {URL, UserID, EKeyPwd, EKeyType, Challenge};
  return Call(14, in, Result);
}
HResult CPNXAuthen::ECardAuthURLNew(BStr URL, BStr UserID, BStr ECardPWD, BStr ECardType, BStr* Result) {
  const BStr in[] = {URL, UserID, ECardPWD, ECardType};
  return Call(15, in, Result);
}
HResult CPNXAuthen::GetOneTokenNew(BStr UserID, BStr* Result) {
  return Call(16, &UserID, Result);
}
