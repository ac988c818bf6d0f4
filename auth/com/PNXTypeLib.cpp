// The component's type library, interface and class tables.
#include "auth/com/PNXTypeLib.h"

#include "auth/com/PNXClientCom.h"

namespace {

// Each name table lists one method's arguments in call order, with the result's name last. Method
// takes its counts from the array length, so adding or dropping a name here changes them too.
// Methods with the same signature share a table: kEKey serves ids 2 and 11, kECard 3 and 12,
// kToken 4 and 16, kEKeyUrl 6 and 14, kECardUrl 7 and 15.
const char16_t* const kLogin[] = {u"IP", u"Port", u"UserID", u"Password", u"APPID", u"Result"};
const char16_t* const kEKey[] = {u"IP",       u"Port",      u"UserID", u"EKeyPassword",
                                 u"EKeyType", u"Challenge", u"Result"};
const char16_t* const kECard[] = {u"IP", u"Port", u"UserID", u"ECardPassword", u"ECardType", u"Result"};
const char16_t* const kToken[] = {u"UserID", u"Result"};
const char16_t* const kStaticUrl[] = {u"URL", u"UserID", u"Password", u"APPID", u"Result"};
const char16_t* const kEKeyUrl[] = {u"URL", u"UserID", u"EKeyPwd", u"EKeyType", u"Challenge", u"Result"};
const char16_t* const kECardUrl[] = {u"URL", u"UserID", u"ECardPWD", u"ECardType", u"Result"};
const char16_t* const kUsbChallenge[] = {u"bstrIP", u"bstrPort", u"bstrResult"};
const char16_t* const kUsbLogin[] = {u"bstrIP",      u"bstrPort",      u"bstrSerialNo", u"bstrChallenge",
                                     u"bstrUSBEkey", u"bstrAutomatic", u"bstrResult"};
const char16_t* const kLoginNew[] = {u"IP", u"Port", u"UserID", u"Password", u"APPID", u"AREA", u"Result"};
const char16_t* const kStaticUrlNew[] = {u"URL", u"UserID", u"Password", u"APPID", u"AREA", u"Result"};

// N is deduced from the table, so counts cannot drift from the names. The second count leaves out
// the trailing result: kLogin gives 6 and 5, kToken 2 and 1.
template <size_t N>
constexpr pxcom::FuncInfo Method(int32_t id, const char16_t* name, const char16_t* const (&params)[N],
                                 const char16_t* help) {
  return pxcom::FuncInfo{id, name, params, static_cast<uint16_t>(N), static_cast<uint16_t>(N - 1), help};
}

// Ids and order must follow the declarations in IPNXAuthen, because hosts may call by dispatch id
// as well as through the interface.
const pxcom::FuncInfo kMethods[] = {
    Method(1, u"LoginStatic", kLogin, u"方法LoginStatic"),
    Method(2, u"LoginEKey", kEKey, u"方法LoginEKey"),
    Method(3, u"LoginECard", kECard, u"方法LoginECard"),
    Method(4, u"GetOneToken", kToken, u"方法GetOneToken"),
    Method(5, u"StaticAuthURL", kStaticUrl, u"方法StaticAuthURL"),
    Method(6, u"EKeyAuthURL", kEKeyUrl, u"方法EKeyAuthURL"),
    Method(7, u"ECardAuthURL", kECardUrl, u"方法ECardAuthURL"),
    Method(8, u"GetUSBEkeyChallenge", kUsbChallenge, u"方法GetUSBEkeyChallenge"),
    Method(9, u"LoginUSBEkey", kUsbLogin, u"方法LoginUSBEkey"),
    Method(10, u"LoginStaticNew", kLoginNew, u"方法LoginStaticNew"),
    Method(11, u"LoginEKeyNew", kEKey, u"方法LoginEKeyNew"),
    Method(12, u"LoginECardNew", kECard, u"方法LoginECardNew"),
    Method(13, u"StaticAuthURLNew", kStaticUrlNew, u"方法StaticAuthURLNew"),
    Method(14, u"EKeyAuthURLNew", kEKeyUrl, u"方法EKeyAuthURLNew"),
    Method(15, u"ECardAuthURLNew", kECardUrl, u"方法ECardAuthURLNew"),
    Method(16, u"GetOneTokenNew", kToken, u"方法GetOneTokenNew"),
};

}  // namespace

// These constants are visible to other units only because the included header declares them
// extern; a namespace-scope const is otherwise local to its file.
const pxcom::TypeLibDesc kPNXClientComLib{
    kLibIdPNXClientCom, u"PNXClientCom", u"PNXClientCom 1.0 类型库", 1, 0, 0x0409};
// The method count comes from the table itself, 16 now, so a new row needs no second edit.
const pxcom::InterfaceDesc kIPNXAuthenDesc{kIidIPNXAuthen, u"IPNXAuthen", u"IPNXAuthen 接口", kMethods,
                                           static_cast<uint16_t>(std::size(kMethods))};
const pxcom::ClassDesc kCPNXAuthenDesc{kClsidCPNXAuthen, u"CPNXAuthen", u"PNXAuthen Class", &kIPNXAuthenDesc};
