// The UDP transport of the login exchanges: one socket, one request, one reply, a
// trace file of sends and time-outs, and the local identity texts of login requests.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "auth/engine/UdpPacket.h"
#include "include/common/ProtocolConstants.h"
#include "platform/net/UdpSocket.h"

// Raised by UdpClient::Initialize when no socket can be created.
struct UdpInitError : std::runtime_error {
  UdpInitError(const std::string& text, int code) : std::runtime_error(text), errorCode(code) {}
  int errorCode;
};

class UdpClient {
 public:
  // Results of Receive.
  static constexpr int kRecvTimeout = 0x300;
  static constexpr int kRecvFailed = 0x301;
  static constexpr int kRecvTooLong = 0x302;

  // The address that Initialize falls back to is a setting of the caller's.
  explicit UdpClient(std::string defaultAddress = std::string(cvn::kDefaultAuthServerAddress))
      : defaultAddress_(std::move(defaultAddress)) {}
  ~UdpClient() { Close(); }
  UdpClient(const UdpClient&) = delete;
  UdpClient& operator=(const UdpClient&) = delete;

  // Sets the defaults (the address given at construction), creates the socket (UdpInitError when it cannot be
  // created), then takes every non-empty text over its default and the time-out in seconds.
  void Initialize(const char* address, const char* port, const char* host, int timeoutSeconds);
  void SetServerParam(const char* address, const char* port, const char* host);
  void SetRecvParam(int seconds) { m_nTimeOut = seconds * 1000; }

  // Sends the packet's bytes to the server; 0, or 1 with the error number in *error.
  int Send(const UdpPacket& packet, size_t byteCount, int* error);
  // Waits for one reply from the server's address and port: 0 (stored), kRecvTimeout,
  // kRecvFailed or kRecvTooLong (as many bytes as the capacity or more).
  int Receive(size_t capacity);
  void Close();

  const UdpPacket& received() const { return recv_; }
  const std::string& serverAddress() const { return address_; }
  const std::string& serverPort() const { return port_; }
  int timeoutMs() const { return m_nTimeOut; }

 private:
  std::optional<plat::UdpSocket> m_RSSocket;
  int m_nTimeOut = 2000;
  std::string defaultAddress_;
  std::string address_;
  std::string port_ = "8025";
  std::string host_ = "Host";
  UdpPacket recv_;
  plat::Ipv4Endpoint server_{};
  bool serverKnown_ = false;
};

// This computer's first IPv4 address and its first adapter's hardware address as
// texts, computed once per process (an empty result is looked up again next time).
std::string GetLocalIp();
std::string GetMacAddress();
// Forgets both texts (the library's load and unload start them empty).
void ClearIdentityTexts();

// The trace file "c:\PnxUdpServer.log" (rewritten from its first byte on every write).
void WriteUdpTrace(const std::string& text);
