// CPNXAuthen: the component's one class. Each method converts its texts, calls one step
// of the object's own authentication engine and turns the step's code and text into the
// result text. The reference count is not interlocked: the class is apartment-threaded.
#pragma once

#include <cstdint>

#include "auth/com/PNXClientCom.h"
#include "auth/engine/AuthEngine.h"

class CPNXAuthen final : public IPNXAuthen, public pxcom::IProvideClassInfoLike {
 public:
  // The formatted result texts are composed in a buffer of this size (NUL included).
  static constexpr size_t kFormatBuffer = 1024;

  CPNXAuthen();
  CPNXAuthen(const CPNXAuthen&) = delete;
  CPNXAuthen& operator=(const CPNXAuthen&) = delete;

  HResult QueryInterface(const pxcom::Guid& iid, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;

  HResult GetTypeInfoCount(uint32_t* count) override;
  HResult GetTypeInfo(uint32_t index, uint32_t lcid, pxcom::ITypeInfoLite** out) override;
  HResult GetIDsOfNames(const pxcom::Guid& iid, char16_t** names, uint32_t count, uint32_t lcid,
                        int32_t* ids) override;
  HResult Invoke(int32_t id, const pxcom::Guid& iid, uint32_t lcid, uint16_t flags, pxcom::DispParams* params,
                 pxcom::Variant* result, pxcom::ExcepInfo* excepInfo, uint32_t* argErr) override;
  HResult GetClassInfo(pxcom::ITypeInfoLite** out) override;

  HResult LoginStatic(BStr IP, BStr Port, BStr UserID, BStr Password, BStr APPID, BStr* Result) override;
  HResult LoginEKey(BStr IP, BStr Port, BStr UserID, BStr EKeyPassword, BStr EKeyType, BStr Challenge,
                    BStr* Result) override;
  HResult LoginECard(BStr IP, BStr Port, BStr UserID, BStr ECardPassword, BStr ECardType,
                     BStr* Result) override;
  HResult GetOneToken(BStr UserID, BStr* Result) override;
  HResult StaticAuthURL(BStr URL, BStr UserID, BStr Password, BStr APPID, BStr* Result) override;
  HResult EKeyAuthURL(BStr URL, BStr UserID, BStr EKeyPwd, BStr EKeyType, BStr Challenge,
                      BStr* Result) override;
  HResult ECardAuthURL(BStr URL, BStr UserID, BStr ECardPWD, BStr ECardType, BStr* Result) override;
  HResult GetUSBEkeyChallenge(BStr bstrIP, BStr bstrPort, BStr* bstrResult) override;
  HResult LoginUSBEkey(BStr bstrIP, BStr bstrPort, BStr bstrSerialNo, BStr bstrChallenge, BStr bstrUSBEkey,
                       BStr bstrAutomatic, BStr* bstrResult) override;
  HResult LoginStaticNew(BStr IP, BStr Port, BStr UserID, BStr Password, BStr APPID, BStr AREA,
                         BStr* Result) override;
  HResult LoginEKeyNew(BStr IP, BStr Port, BStr UserID, BStr EKeyPassword, BStr EKeyType, BStr Challenge,
                       BStr* Result) override;
  HResult LoginECardNew(BStr IP, BStr Port, BStr UserID, BStr ECardPassword, BStr ECardType,
                        BStr* Result) override;
  HResult StaticAuthURLNew(BStr URL, BStr UserID, BStr Password, BStr APPID, BStr AREA,
                           BStr* Result) override;
  HResult EKeyAuthURLNew(BStr URL, BStr UserID, BStr EKeyPwd, BStr EKeyType, BStr Challenge,
                         BStr* Result) override;
  HResult ECardAuthURLNew(BStr URL, BStr UserID, BStr ECardPWD, BStr ECardType, BStr* Result) override;
  HResult GetOneTokenNew(BStr UserID, BStr* Result) override;

 private:
  ~CPNXAuthen();
  // Runs method `id` (1 to 16) with its [in] texts in order and stores the result text.
  HResult Call(int32_t id, const BStr* in, BStr* result);

  int32_t m_cRef = 0;
  AuthEngine m_engine;
};
