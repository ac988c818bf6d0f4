// IPv4 datagram sockets, name resolution and the local identity (first IPv4 address,
// first adapter's hardware address). Error numbers are errno values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace plat {

// An IPv4 address and port in host byte order.
struct Ipv4Endpoint {
  uint32_t addr = 0;
  uint16_t port = 0;
  bool operator==(const Ipv4Endpoint&) const = default;
};

// One IPv4 UDP socket. Move-only; closes itself when destroyed.
class UdpSocket {
 public:
  enum class Wait { Ready, Timeout, Error };

  // Creates an unbound IPv4 datagram socket; on failure returns nothing and the error in *err.
  static std::optional<UdpSocket> open(int* err);
  // Creates a socket bound to the endpoint (port 0: any free port).
  static std::optional<UdpSocket> bind(Ipv4Endpoint local, int* err);

  UdpSocket(UdpSocket&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  UdpSocket& operator=(UdpSocket&& o) noexcept;
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;
  ~UdpSocket() { close(); }

  bool isOpen() const { return fd_ >= 0; }
  int handle() const { return fd_; }
  // The bound local endpoint (after bind or the first send).
  Ipv4Endpoint localEndpoint() const;

  // Sends one datagram; false with the error in *err when it could not be sent whole.
  bool sendTo(const void* data, size_t size, Ipv4Endpoint to, int* err);
  // Waits until a datagram can be read, at most `ms` milliseconds (negative: no limit).
  Wait waitReadable(int ms);
  // Size of the next waiting datagram (FIONREAD), or -1 on failure.
  int pendingBytes();
  // Sender and full size of the next datagram without taking it; -1 when none can be read.
  int peekNext(Ipv4Endpoint* from);
  // Receives one datagram (cut to `size`); returns its byte count or -1.
  int recvFrom(void* data, size_t size, Ipv4Endpoint* from);
  void close();

 private:
  explicit UdpSocket(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Parses a dotted IPv4 text ("127.0.0.1"); nothing for anything else.
std::optional<uint32_t> parseIpv4(const std::string& text);
// Dotted text of an address in host byte order.
std::string ipv4Text(uint32_t addr);
// First IPv4 address of a host name or dotted text; a null name means this computer.
std::optional<uint32_t> resolveIpv4(const char* hostOrNull);
// This computer's first IPv4 address as dotted text (host name resolved); empty when none.
std::string localIpv4Text();
// Hardware address of the first adapter, in the order of the system's interface numbers,
// that has one (loopback adapters and all-zero addresses do not count). Failed when the
// adapters cannot be listed; NoAdapter leaves `address` untouched.
enum class AdapterQuery { Failed, NoAdapter, Found };
AdapterQuery firstAdapterAddress(uint8_t (&address)[6]);
// The same address as "%02X-%02X-..."; empty when there is none.
std::string firstAdapterMac();

}  // namespace plat
