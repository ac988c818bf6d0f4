// The authentication component as its clients see it: the identifiers of its type
// library, class and interface, and the interface IPNXAuthen. Hosts create the class by
// its program identifier "PNXClientCom.PNXAuthen" (pxcom::createInstance) and call the
// methods through this interface or by name through IDispatch. Every method takes texts
// and gives one result text; its own result is always hr::ok.
#pragma once

#include "platform/pxcom/Interfaces.h"

inline constexpr pxcom::Guid kLibIdPNXClientCom{
    0x3F6D5F8E, 0x1D0E, 0x4306, {0x90, 0x39, 0x75, 0xF0, 0xE4, 0xFF, 0x4B, 0x2E}};
inline constexpr pxcom::Guid kClsidCPNXAuthen{
    0xD52D7450, 0x71DE, 0x4D95, {0xBC, 0x10, 0x53, 0xA6, 0x52, 0x1A, 0x74, 0xFC}};
inline constexpr pxcom::Guid kIidIPNXAuthen{
    0x1C3DDF13, 0xA238, 0x4DF1, {0x93, 0x9D, 0x96, 0xA2, 0x3E, 0x50, 0x36, 0xF4}};
inline constexpr const char16_t* kProgIdPNXAuthen = u"PNXClientCom.PNXAuthen";
inline constexpr const char16_t* kProgIdPNXAuthen1 = u"PNXClientCom.PNXAuthen.1";

// Dispatch ids 1 to 16, in this order.
struct IPNXAuthen : pxcom::IDispatchLike {
  using BStr = pxcom::BStr;
  using HResult = pxcom::HResult;
  virtual HResult LoginStatic(BStr IP, BStr Port, BStr UserID, BStr Password, BStr APPID, BStr* Result) = 0;
  virtual HResult LoginEKey(BStr IP, BStr Port, BStr UserID, BStr EKeyPassword, BStr EKeyType, BStr Challenge,
                            BStr* Result) = 0;
  virtual HResult LoginECard(BStr IP, BStr Port, BStr UserID, BStr ECardPassword, BStr ECardType,
                             BStr* Result) = 0;
  virtual HResult GetOneToken(BStr UserID, BStr* Result) = 0;
  virtual HResult StaticAuthURL(BStr URL, BStr UserID, BStr Password, BStr APPID, BStr* Result) = 0;
  virtual HResult EKeyAuthURL(BStr URL, BStr UserID, BStr EKeyPwd, BStr EKeyType, BStr Challenge,
                              BStr* Result) = 0;
  virtual HResult ECardAuthURL(BStr URL, BStr UserID, BStr ECardPWD, BStr ECardType, BStr* Result) = 0;
  virtual HResult GetUSBEkeyChallenge(BStr bstrIP, BStr bstrPort, BStr* bstrResult) = 0;
  virtual HResult LoginUSBEkey(BStr bstrIP, BStr bstrPort, BStr bstrSerialNo, BStr bstrChallenge,
                               BStr bstrUSBEkey, BStr bstrAutomatic, BStr* bstrResult) = 0;
  virtual HResult LoginStaticNew(BStr IP, BStr Port, BStr UserID, BStr Password, BStr APPID, BStr AREA,
                                 BStr* Result) = 0;
  virtual HResult LoginEKeyNew(BStr IP, BStr Port, BStr UserID, BStr EKeyPassword, BStr EKeyType,
                               BStr Challenge, BStr* Result) = 0;
  virtual HResult LoginECardNew(BStr IP, BStr Port, BStr UserID, BStr ECardPassword, BStr ECardType,
                                BStr* Result) = 0;
  virtual HResult StaticAuthURLNew(BStr URL, BStr UserID, BStr Password, BStr APPID, BStr AREA,
                                   BStr* Result) = 0;
  virtual HResult EKeyAuthURLNew(BStr URL, BStr UserID, BStr EKeyPwd, BStr EKeyType, BStr Challenge,
                                 BStr* Result) = 0;
  virtual HResult ECardAuthURLNew(BStr URL, BStr UserID, BStr ECardPWD, BStr ECardType, BStr* Result) = 0;
  virtual HResult GetOneTokenNew(BStr UserID, BStr* Result) = 0;
};
