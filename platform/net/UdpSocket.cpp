// IPv4 datagram sockets on POSIX, name resolution and the local identity.
#include "platform/net/UdpSocket.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

#include <climits>
#include <cstring>
#include <map>

namespace plat {
namespace {

// Wraps IPv4 datagram sockets and looks up host names and the machine's own addresses. Addresses
// and ports are held in host byte order and change to network order only next to the system calls.
// bind builds on open, and a descriptor of -1 marks a closed socket, which the methods test before
// using it. peekNext and recvFrom do not block, so a caller that wants to wait calls waitReadable
// first. The two text functions at the end format what the lookups before them find.
sockaddr_in toSockaddr(Ipv4Endpoint ep) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(ep.addr);
  sa.sin_port = htons(ep.port);
  return sa;
}

Ipv4Endpoint fromSockaddr(const sockaddr_in& sa) {
  return Ipv4Endpoint{ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)};
}

}  // namespace

std::optional<UdpSocket> UdpSocket::open(int* err) {
  // SOCK_CLOEXEC keeps the descriptor from passing to programs that this process starts.
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (err) *err = errno;
    return std::nullopt;
  }
  if (err) *err = 0;
  return UdpSocket(fd);
}

std::optional<UdpSocket> UdpSocket::bind(Ipv4Endpoint local, int* err) {
  auto s = open(err);
  if (!s) return s;
  sockaddr_in sa = toSockaddr(local);
  if (::bind(s->fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    if (err) *err = errno;
    return std::nullopt;
  }
  return s;
}

UdpSocket& UdpSocket::operator=(UdpSocket&& o) noexcept {
  // Without this test a self-move would close the socket and leave it at -1.
  if (this != &o) {
    close();
    fd_ = o.fd_;
    // The source gives up the descriptor, so that only one object closes it.
    o.fd_ = -1;
  }
  return *this;
}

Ipv4Endpoint UdpSocket::localEndpoint() const {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  // A closed socket or a failed query gives a default endpoint, with no error code.
  if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return {};
  return fromSockaddr(sa);
}

bool UdpSocket::sendTo(const void* data, size_t size, Ipv4Endpoint to, int* err) {
  if (fd_ < 0) {
    if (err) *err = EBADF;
    return false;
  }
  sockaddr_in sa = toSockaddr(to);
  ssize_t n;
  do {
    n = ::sendto(fd_, data, size, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  } while (n < 0 && errno == EINTR);
  if (n < 0 || static_cast<size_t>(n) != size) {
    // A short send sets no errno, so EMSGSIZE stands in for it.
    if (err) *err = n < 0 ? errno : EMSGSIZE;
    return false;
  }
  if (err) *err = 0;
  return true;
}

UdpSocket::Wait UdpSocket::waitReadable(int ms) {
  if (fd_ < 0) {
    // No system call has run here, so errno is set by hand for callers that read it after Error.
    errno = EBADF;
    return Wait::Error;
  }
  pollfd p{fd_, POLLIN, 0};
  int r;
  do {
    r = ::poll(&p, 1, ms < 0 ? -1 : ms);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return Wait::Error;
  if (r == 0) return Wait::Timeout;
  // poll also returns for error conditions that nobody asked for; without POLLIN these count as an
  // error, not as data.
  return (p.revents & POLLIN) ? Wait::Ready : Wait::Error;
}

int UdpSocket::pendingBytes() {
  int n = 0;
  if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &n) != 0) return -1;
  return n;
}

int UdpSocket::peekNext(Ipv4Endpoint* from) {
  if (fd_ < 0) return -1;
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  char probe;
  // MSG_PEEK leaves the datagram queued, and MSG_TRUNC makes the call return its full length
  // although the buffer holds one byte: a 12-byte datagram gives 12. An empty queue gives -1
  // because of MSG_DONTWAIT.
  ssize_t n =
      ::recvfrom(fd_, &probe, 1, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sa), &len);
  if (n < 0) return -1;
  if (from) *from = fromSockaddr(sa);
  return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

int UdpSocket::recvFrom(void* data, size_t size, Ipv4Endpoint* from) {
  if (fd_ < 0) return -1;
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  ssize_t n;
  do {
    // A datagram longer than the buffer is cut to size and its rest is lost; peekNext can tell the
    // length beforehand. A result of 0 is an empty datagram, while an empty queue gives -1.
    n = ::recvfrom(fd_, data, size, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sa), &len);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return -1;
  if (from) *from = fromSockaddr(sa);
  return static_cast<int>(n);
}

void UdpSocket::close() {
  if (fd_ >= 0) {
    ::close(fd_);
    // Makes a second close do nothing, so it can't close a descriptor number that has since been
    // reused.
    fd_ = -1;
  }
}

std::optional<uint32_t> parseIpv4(const std::string& text) {
  in_addr a{};
  // inet_pton accepts only four complete decimal parts and never looks up names, so "localhost"
  // gives no value.
  if (text.empty() || ::inet_pton(AF_INET, text.c_str(), &a) != 1) return std::nullopt;
  return ntohl(a.s_addr);
}

std::string ipv4Text(uint32_t addr) {
  in_addr a{};
  a.s_addr = htonl(addr);
  char buf[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &a, buf, sizeof buf);
  return buf;
}

std::optional<uint32_t> resolveIpv4(const char* hostOrNull) {
  char own[1024] = {};
  const char* name = hostOrNull;
  if (!name) {
    // One byte is held back, so the zero-filled buffer stays terminated even if the name is cut.
    if (::gethostname(own, sizeof own - 1) != 0) return std::nullopt;
    name = own;
  }
  if (!*name) return std::nullopt;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Naming one socket type keeps getaddrinfo from listing each address once per type.
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* res = nullptr;
  if (::getaddrinfo(name, nullptr, &hints, &res) != 0 || !res) return std::nullopt;
  std::optional<uint32_t> out;
  for (addrinfo* p = res; p; p = p->ai_next) {
    if (p->ai_family == AF_INET && p->ai_addr) {
      // The first IPv4 entry wins, in the order the resolver returned them.
      out = ntohl(reinterpret_cast<sockaddr_in*>(p->ai_addr)->sin_addr.s_addr);
      break;
    }
  }
  ::freeaddrinfo(res);
  return out;
}

std::string localIpv4Text() {
  auto a = resolveIpv4(nullptr);
  return a ? ipv4Text(*a) : std::string();
}

// The array is written only when the result is Found; otherwise the caller's bytes stay as they
// were.
AdapterQuery firstAdapterAddress(uint8_t (&address)[6]) {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return AdapterQuery::Failed;
  // Adapters in the order of their interface index, as the system numbers them.
  std::map<unsigned, const sockaddr_ll*> byIndex;
  for (ifaddrs* p = list; p; p = p->ifa_next) {
    // ifa_addr can be null for an interface without an address. AF_PACKET entries are the ones
    // that carry the hardware address.
    if (!p->ifa_addr || p->ifa_addr->sa_family != AF_PACKET || (p->ifa_flags & IFF_LOOPBACK)) continue;
    auto* ll = reinterpret_cast<const sockaddr_ll*>(p->ifa_addr);
    static const uint8_t kZero[6] = {};
    if (ll->sll_halen != 6 || std::memcmp(ll->sll_addr, kZero, 6) == 0) continue;
    // The map holds pointers into the list, so the list may be freed only after the copy below.
    byIndex.emplace(static_cast<unsigned>(ll->sll_ifindex), ll);
  }
  AdapterQuery result = AdapterQuery::NoAdapter;
  if (!byIndex.empty()) {
    // The map is sorted by index, so its first entry is the adapter with the lowest number.
    std::memcpy(address, byIndex.begin()->second->sll_addr, 6);
    result = AdapterQuery::Found;
  }
  ::freeifaddrs(list);
  return result;
}

std::string firstAdapterMac() {
  uint8_t a[6];
  // The array is not initialised, so it may be read only after Found.
  if (firstAdapterAddress(a) != AdapterQuery::Found) return {};
  char text[32];
  std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
  return text;
}

}  // namespace plat
