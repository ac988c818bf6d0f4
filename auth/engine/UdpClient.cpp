// The UDP transport: socket set-up, one send, one reply, trace lines, local identity.
#include "auth/engine/UdpClient.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/fs/Files.h"
#include "platform/fs/PathMap.h"

namespace {

// The port text as the C runtime's atoi reads it; 0 when it is not a usable port.
uint16_t ParsePort(const std::string& text) {
  // Leading white space and one sign are skipped, and reading ends at the first character that is
  // no digit: " 8025x" gives 8025, while "-5" and an empty text give 0.
  const char* p = text.c_str();
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool neg = false;
  if (*p == '+' || *p == '-') neg = *p++ == '-';
  // The loop stops once the value passes 65535, so a long row of digits cannot overflow:
  // "99999999" stops at 99999 and is refused.
  long v = 0;
  while (*p >= '0' && *p <= '9' && v <= 65535) v = v * 10 + (*p++ - '0');
  if (neg || v <= 0 || v > 65535) return 0;
  return static_cast<uint16_t>(v);
}

}  // namespace

// The defaults are set first, then the socket is opened, and the caller's values are laid over the
// defaults last. Without a socket it throws UdpInitError, and the caller's values are not applied.
void UdpClient::Initialize(const char* address, const char* port, const char* host, int timeoutSeconds) {
  address_ = defaultAddress_;
  port_ = "8025";
  host_ = "Host";
  m_nTimeOut = 2000;
  int err = 0;
  m_RSSocket = plat::UdpSocket::open(&err);
  if (!m_RSSocket) {
    char text[128];
    std::snprintf(text, sizeof text, "Socket Init Failed(Initialize)::Error Code = %d", err);
    throw UdpInitError(text, err);
  }
  SetServerParam(address, port, host);
  SetRecvParam(timeoutSeconds);
}

void UdpClient::SetServerParam(const char* address, const char* port, const char* host) {
  // Texts are held to 259 characters, as the transport's fixed fields were.
  auto take = [](const char* t, std::string* into) {
    // A null or empty text leaves the field as it was, which is how the defaults from Initialize
    // survive.
    if (t && *t) into->assign(t, strnlen(t, 259));
  };
  take(address, &address_);
  take(port, &port_);
  take(host, &host_);
}

int UdpClient::Send(const UdpPacket& packet, size_t byteCount, int* error) {
  int err = 0;
  if (!m_RSSocket || !m_RSSocket->isOpen()) {
    err = EBADF;
  } else if (address_.empty()) {
    err = EDESTADDRREQ;
  }
  uint16_t port = ParsePort(port_);
  std::optional<uint32_t> addr = plat::parseIpv4(address_);
  // An earlier error is kept, so a closed socket is reported as EBADF even when the address is bad
  // too.
  if (!err && (!port || !addr)) err = EINVAL;
  if (err) {
    if (error) *error = err;
    return 1;
  }
  // Receive accepts datagrams from this endpoint only, so it is recorded before the packet leaves
  // and a quick reply can be matched.
  server_ = plat::Ipv4Endpoint{*addr, port};
  serverKnown_ = true;
  size_t n = byteCount < packet.size() ? byteCount : packet.size();
  bool ok = m_RSSocket->sendTo(packet.data(), n, server_, &err);
  char line[512];
  std::snprintf(line, sizeof line, "[Send]\t\tszremoteIP=%s^$^port=%d^$^socket=%d\r\n", address_.c_str(),
                static_cast<int>(port), m_RSSocket->handle());
  // The line is written before the result is looked at, so failed sends are traced as well.
  WriteUdpTrace(line);
  if (!ok) {
    if (error) *error = err;
    return 1;
  }
  if (error) *error = 0;
  return 0;
}

int UdpClient::Receive(size_t capacity) {
  recv_.Clear();
  if (!m_RSSocket || !m_RSSocket->isOpen()) return kRecvFailed;
  using Steady = std::chrono::steady_clock;
  // One deadline covers the whole call, so datagrams from other senders cannot prolong the wait. A
  // negative timeout counts as 0.
  const auto deadline = Steady::now() + std::chrono::milliseconds(m_nTimeOut < 0 ? 0 : m_nTimeOut);
  try {
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
      if (left < 0) left = 0;
      plat::UdpSocket::Wait w = m_RSSocket->waitReadable(static_cast<int>(left));
      if (w != plat::UdpSocket::Wait::Ready) {
        // errno is read before anything else can change it, and a plain timeout is traced as 0.
        // Both cases return kRecvTimeout.
        int lastError = w == plat::UdpSocket::Wait::Error ? errno : 0;
        char line[512];
        int n = std::snprintf(line, sizeof line,
                              "[Recv]\t\tm_nTimeOut=%d(million second)^$^socket=%d^$^WSAGetLastError=%d\r\n",
                              m_nTimeOut, m_RSSocket->handle(), lastError);
        // The second line goes right behind the first; n is its length and stays far below 512, as
        // it holds only three numbers.
        std::snprintf(line + n, sizeof line - n, "[Recv]\t\t!FD_ISSET(m_RSSocket, &fd)^$^socket=%d\r\n",
                      m_RSSocket->handle());
        WriteUdpTrace(line);
        return kRecvTimeout;
      }
      plat::Ipv4Endpoint from;
      // Peeking shows the sender and the size while the datagram stays queued, so both can be
      // judged before it is read.
      int waiting = m_RSSocket->peekNext(&from);
      if (waiting < 0) return kRecvFailed;
      if (!serverKnown_ || !(from == server_)) {
        // Not the server's reply: take it off the queue and go on waiting.
        uint8_t drop;
        // One byte is enough, since reading a UDP datagram removes it whole and discards the rest.
        m_RSSocket->recvFrom(&drop, 1, nullptr);
        continue;
      }
      // A datagram as long as the capacity is refused too: with a capacity of 100, 99 bytes are
      // the most that pass.
      if (waiting > static_cast<int>(UdpPacket::kBufferSize) || static_cast<size_t>(waiting) >= capacity) {
        return kRecvTooLong;
      }
      // The spare byte makes a datagram longer than the peeked size show up as a mismatch below.
      std::vector<uint8_t> tmp(static_cast<size_t>(waiting) + 1);
      int got = m_RSSocket->recvFrom(tmp.data(), tmp.size(), &from);
      if (got <= 0 || got != waiting) return kRecvFailed;
      recv_.Assign(tmp.data(), static_cast<size_t>(got));
      return 0;
    }
  } catch (...) {
    // Exceptions such as a failed allocation become a return code, so the caller has only codes to
    // handle.
    return kRecvFailed;
  }
}

// A second call finds no socket and does nothing. Afterwards Send reports EBADF and Receive
// returns kRecvFailed.
void UdpClient::Close() {
  if (m_RSSocket) m_RSSocket->close();
  m_RSSocket.reset();
}

namespace {

// One lock guards both cached texts, so a clear cannot fall in the middle of a lookup.
std::mutex g_identityLock;
std::string g_localIp;
std::string g_mac;

}  // namespace

std::string GetLocalIp() {
  std::lock_guard<std::mutex> lock(g_identityLock);
  // The text is looked up on first use and then kept. An empty result does not count as kept, so
  // the next call tries again.
  if (g_localIp.empty()) g_localIp = plat::localIpv4Text();
  return g_localIp.substr(0, 259);
}

std::string GetMacAddress() {
  std::lock_guard<std::mutex> lock(g_identityLock);
  if (g_mac.empty()) g_mac = plat::firstAdapterMac();
  return g_mac;
}

// Makes the next call of either getter look its text up afresh.
void ClearIdentityTexts() {
  std::lock_guard<std::mutex> lock(g_identityLock);
  g_localIp.clear();
  g_mac.clear();
}

void WriteUdpTrace(const std::string& text) {
  // The drive exists on any computer, the file may not: create the drive's folder only.
  std::error_code ec;
  std::filesystem::create_directories(plat::PathMap::driveRoot(u'c'), ec);
  // When the file cannot be opened the text is dropped without a report, so tracing does not
  // change the outcome of a send or receive.
  auto file = plat::File::open(u"c:\\PnxUdpServer.log", plat::File::Mode::OpenAlways);
  if (!file) return;
  // Written from the first byte on; whatever a longer earlier text left behind stays.
  file->write(text.data(), text.size());
}
