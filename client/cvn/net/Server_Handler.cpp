// The server connection: input path on the reactor thread, send path on the caller's thread,
// send thread, connect, disconnect and close.
#include "client/cvn/net/Server_Handler.h"

#include <ace/Guard_T.h>
#include <ace/Lock.h>
#include <ace/OS_NS_string.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include "client/cvn/net/NetLog.h"
#include "client/cvn/net/PacketCipher.h"
#include "include/common/CommandCodes.h"
#include "server/engine/Protocol.h"
#include "server/engine/RunLength.h"

namespace Vorn {

namespace {

std::u16string Widen(const std::string& s) {
  return std::u16string(s.begin(), s.end());
}

// ACE_Message_Block deleter for the paths that give a block up.
void Release(ACE_Message_Block* block) {
  if (block) block->release();
}

}  // namespace

Server_Handler::Server_Handler(LogicBase* receiver, ACE_Reactor* reactor)
    : Base(nullptr, nullptr, reactor), receiver_(receiver) {
  receiver_->connection_ = this;
  connector_ = std::make_unique<Connector>(this, reactor);
}

Server_Handler::~Server_Handler() {
  Disconnect(false);
  // The reactor holds its lock while it dispatches; taking it once makes sure the reactor
  // thread has left every call into this handler before it goes away.
  if (reactor()) {
    ACE_Guard<ACE_Lock> wait(reactor()->lock());
  }
  connector_.reset();
  // The base would remove an already removed handler and close a closed socket.
  closing_ = true;
}

int Server_Handler::Connect(const ACE_INET_Addr& address) {
  errno = 0;
  // A close still under way on the reactor thread ends first; a socket that was never
  // disconnected is let go before the new one is opened.
  { std::lock_guard lock(endLock_); }
  Disconnect(false);
  errno = 0;
  Server_Handler* self = this;
  return connector_->connect(self, address);
}

int Server_Handler::open(void* arg) {
  openArg_ = arg;
  {
    // Everything the input path relies on is ready before the handler joins the reactor,
    // which may call handle_input and handle_close at once; a close that comes that early
    // waits for this block and then finds the connection whole.
    std::lock_guard lock(endLock_);
    int size = kSocketSendBuffer;
    peer().set_option(SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    // Reads of a begun message give up after the stall time instead of blocking for ever.
    timeval stall = stall_;
    peer().set_option(SOL_SOCKET, SO_RCVTIMEO, &stall, sizeof stall);
    busy_ = false;
    quiet_ = false;
    readError_ = 0;
    pendingError_ = 0;
    headerSeen_ = false;
    msg_queue()->high_water_mark(kSendQueueWaterMark);
    msg_queue()->low_water_mark(kSendQueueWaterMark);
    msg_queue()->flush();
    msg_queue()->activate();
    receiver_->connection_ = this;
    receiver_->connected_ = true;
    if (reactor()->register_handler(this, ACE_Event_Handler::READ_MASK) == -1) {
      receiver_->connected_ = false;
      msg_queue()->deactivate();
      return -1;
    }
  }
  receiver_->OnConnected();
  // A send thread started after an early close finds its queue shut and ends at once.
  return activate(THR_NEW_LWP | THR_JOINABLE, 1);
}

bool Server_Handler::ReadExactly(char* into, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = peer().recv(into + got, n - got);
    if (r > 0) {
      got += static_cast<size_t>(r);
      continue;
    }
    if (r == 0) {
      errno = 0;  // the peer closed: no socket error
      return false;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) errno = ETIMEDOUT;  // the message stalled
    return false;
  }
  return true;
}

int Server_Handler::ReadFailed(ACE_Message_Block* block) {
  readError_ = errno;
  NetLogError(u"Close Socket: Recv");
  Release(block);
  busy_ = false;
  return -1;
}

int Server_Handler::handle_input(ACE_HANDLE) {
  if (busy_) return 0;
  busy_ = true;
  errno = 0;
  if (pendingError_ != 0) {
    // The look-ahead of the last call met a socket error (which the system reports once).
    errno = pendingError_;
    pendingError_ = 0;
    return ReadFailed(nullptr);
  }
  // One message per call, read exactly: nothing past its end leaves the socket. When its
  // header is already there (seen without taking it), header and payload are taken in one
  // read; otherwise the header is read first, then the payload.
  char head[sizeof(ServerMessageHeader)];
  bool headerWaiting = headerSeen_;
  if (headerWaiting) {
    std::memcpy(head, nextHead_, sizeof head);
  } else {
    ssize_t seen = peer().recv(head, sizeof head, MSG_PEEK | MSG_DONTWAIT);
    if (seen < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return ReadFailed(nullptr);
    headerWaiting = seen == static_cast<ssize_t>(sizeof head);
  }
  headerSeen_ = false;
  errno = 0;
  if (!headerWaiting && !ReadExactly(head, sizeof head)) return ReadFailed(nullptr);
  ServerMessageHeader header;
  std::memcpy(&header, head, sizeof header);

  // The announced length is the only size information; past the limit, or when no block of
  // that size can be had, the message is not read and the connection ends.
  if (header.length > kMaxServerPayload) {
    errno = EMSGSIZE;
    return ReadFailed(nullptr);
  }
  ACE_Message_Block* block = nullptr;
  ACE_NEW_NORETURN(block, ACE_Message_Block(sizeof head + size_t{header.length}));
  if (!block || !block->base()) {
    if (block) block->release();
    errno = ENOMEM;
    return ReadFailed(nullptr);
  }
  if (headerWaiting) {
    if (!ReadExactly(block->wr_ptr(), sizeof head + header.length)) return ReadFailed(block);
    block->wr_ptr(sizeof head + header.length);
  } else {
    WriteBytes(*block, head, sizeof head);
    if (header.length > 0 && !ReadExactly(block->wr_ptr(), header.length)) return ReadFailed(block);
    block->wr_ptr(header.length);
  }
  block->rd_ptr(sizeof head);

  if (header.command != cmd::kPacked) GetPacketCipher().Decipher(block->rd_ptr(), block->length());
  if (header.command == cmd::kPacked || header.command == cmd::kPackedScrambled) {
    DeliverPacked(header, block);
  } else {
    receiver_->Receive(header, block);
  }
  busy_ = false;
  // When the next header has already arrived, a positive result has the reactor call again
  // at once instead of waiting for readiness first. A socket error met here is kept for
  // that call.
  ssize_t seen = peer().recv(nextHead_, sizeof nextHead_, MSG_PEEK | MSG_DONTWAIT);
  if (seen < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
    pendingError_ = errno;
    errno = 0;
    return 1;
  }
  errno = 0;
  headerSeen_ = seen == static_cast<ssize_t>(sizeof nextHead_);
  return headerSeen_ ? 1 : 0;
}

void Server_Handler::DeliverPacked(const ServerMessageHeader& outer, ACE_Message_Block* block) {
  std::string unpacked;
  bool ok = UnpackRunLength(reinterpret_cast<const uint8_t*>(block->rd_ptr()), block->length(), unpacked,
                            sizeof(ServerMessageHeader) + size_t{kMaxServerPayload});
  size_t packedLength = block->length();
  block->release();
  // The inner message must at least hold its header; an inner command 0 would be taken for
  // the dispatcher's closing notice, so it is dropped like a bad code.
  ServerMessageHeader inner;
  InitFixedRecord(inner);
  if (ok && unpacked.size() >= sizeof inner) std::memcpy(&inner, unpacked.data(), sizeof inner);
  if (!ok || unpacked.size() < sizeof inner || inner.command == cmd::kPacked) {
    NetLogError(u"Unpack Error: " + Widen(std::to_string(outer.command)) + u", " +
                Widen(std::to_string(packedLength)));
    return;
  }
  auto* message = new ACE_Message_Block(unpacked.size());
  WriteBytes(*message, unpacked.data(), unpacked.size());
  ReadFixedRecord(inner, *message);
  receiver_->Receive(inner, message);
}

int Server_Handler::handle_timeout(const ACE_Time_Value& now, const void*) {
  return receiver_->OnTimer(now);
}

int Server_Handler::handle_close(ACE_HANDLE handle, ACE_Reactor_Mask) {
  // Held throughout, so that a connect or disconnect on the main thread waits for the whole
  // close, the receiver's notice included.
  std::lock_guard lock(endLock_);
  // The send queue is shut before the receiver hears of the close, so that from then on a
  // send fails at once.
  EndConnection();
  receiver_->connected_ = false;
  int error = readError_;
  readError_ = 0;
  if (!quiet_) {
    if (error != 0 && error != EWOULDBLOCK) {
      // ACE's socket-error text covers only the Windows socket errors; elsewhere the
      // system's own text for the error number is used.
      const char* system = ACE::sock_error(error);
      if (!system) system = ACE_OS::strerror(error);
      std::u16string text = Widen(system);
      receiver_->OnConnectionClosed(text.c_str());
    } else if (handle != ACE_INVALID_HANDLE) {
      receiver_->OnConnectionClosed(nullptr);
    }
  }
  errno = 0;
  return 0;
}

void Server_Handler::Disconnect(bool notify) {
  quiet_ = !notify;
  ACE_HANDLE handle;
  {
    // A shutdown wakes a reader blocked inside a message and a writer blocked on a full
    // socket; the socket itself is closed only after the reactor has let go of it.
    std::lock_guard lock(endLock_);
    handle = peer().get_handle();
    if (handle != ACE_INVALID_HANDLE) ACE_OS::shutdown(handle, ACE_SHUTDOWN_BOTH);
  }
  if (handle != ACE_INVALID_HANDLE) {
    ACE_Reactor_Mask mask = ACE_Event_Handler::READ_MASK;
    if (!notify) mask |= ACE_Event_Handler::DONT_CALL;
    reactor()->remove_handler(handle, mask);
  }
  receiver_->connected_ = false;
  EndConnection();
}

void Server_Handler::EndConnection() {
  std::lock_guard lock(endLock_);
  // Deactivated rather than pulsed: a pulse wakes only a send thread already waiting, while a
  // deactivated queue also refuses one that has not reached its wait yet.
  msg_queue()->deactivate();
  msg_queue()->flush();
  ACE_HANDLE handle = peer().get_handle();
  if (handle != ACE_INVALID_HANDLE) ACE_OS::shutdown(handle, ACE_SHUTDOWN_BOTH);
  if (thr_count() > 0) wait();
  peer().close();
  msg_queue()->flush();
}

void Server_Handler::Scramble(ACE_Message_Block* block) {
  // Header and payload are scrambled as two ranges, each from key position 0, with the key
  // in force now.
  size_t length = block->length();
  size_t head = std::min(length, sizeof(MessageHeader));
  GetPacketCipher().Encipher(block->rd_ptr(), head);
  if (length > head) GetPacketCipher().Encipher(block->rd_ptr() + head, length - head);
}

int Server_Handler::put(ACE_Message_Block* block, ACE_Time_Value* timeout) {
  Scramble(block);
  return Queue(block, timeout);
}

int Server_Handler::Send(ACE_Message_Block* block, const std::function<void()>& beforeQueue) {
  Scramble(block);
  if (beforeQueue) beforeQueue();
  return Queue(block, nullptr);
}

int Server_Handler::Queue(ACE_Message_Block* block, ACE_Time_Value* timeout) {
  for (int tries = 0;;) {
    if (putq(block, timeout) != -1) return 0;
    if (msg_queue()->state() == ACE_Message_Queue_Base::ACTIVATED || ++tries >= kSendRetries) break;
    NetLogError(u"Send Error: Put -1:" + Widen(std::to_string(errno)));
  }
  block->release();  // a block that could not be queued is given up here
  return -1;
}

int Server_Handler::svc() {
  // Writes use MSG_NOSIGNAL: a broken connection gives an error, never SIGPIPE, without
  // touching the process-wide signal settings.
  for (;;) {
    ACE_Message_Block* block = nullptr;
    if (getq(block) == -1) {
      if (errno == EWOULDBLOCK) {
        NetLogError(u"Close Socket: Send:" + Widen(std::to_string(errno)));
        continue;
      }
      break;  // shut down by a pulse, or any other failure
    }
    peer().send_n(block->rd_ptr(), block->length(), MSG_NOSIGNAL);
    block->release();
  }
  errno = 0;
  return 0;
}

int Server_Handler::close(u_long flags) {
  // Called when the send thread ends (nothing to do) and by the connector after a failed
  // connect: the socket it opened is closed and the receiver hears of the failure as of a
  // closed connection, with the system's text for the error.
  if (flags == CLOSE_DURING_NEW_CONNECTION) {
    ACE_Errno_Guard keep(errno);
    int error = errno;
    peer().close();
    const char* system = error != 0 ? ACE::sock_error(error) : nullptr;
    if (error != 0 && !system) system = ACE_OS::strerror(error);
    std::u16string text = system ? Widen(system) : std::u16string();
    receiver_->OnConnectionClosed(system ? text.c_str() : nullptr);
  }
  return 0;
}

int Server_Handler::GetMacAddress(uint8_t (&address)[6]) {
  return connector_->GetMacAddress(address);
}

Connector::Connector(Server_Handler* handler, ACE_Reactor* reactor)
    : ACE_Connector<Server_Handler, ACE_SOCK_Connector>(reactor), handler_(handler) {}

int Connector::make_svc_handler(Server_Handler*& sh) {
  sh = handler_;
  sh->reactor(reactor());
  return 0;
}

int Connector::GetMacAddress(uint8_t (&address)[6]) {
  // The adapters in ascending interface number; the first that reports a six-byte hardware
  // address other than zero (the loopback has none) answers.
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return -1;
  std::map<unsigned, const sockaddr_ll*> adapters;
  for (ifaddrs* it = list; it; it = it->ifa_next) {
    if (!it->ifa_addr || it->ifa_addr->sa_family != AF_PACKET) continue;
    auto* ll = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
    adapters.emplace(static_cast<unsigned>(ll->sll_ifindex), ll);
  }
  static const uint8_t kZero[6] = {};
  for (const auto& [index, ll] : adapters) {
    if (ll->sll_halen != 6 || std::memcmp(ll->sll_addr, kZero, 6) == 0) continue;
    std::memcpy(address, ll->sll_addr, 6);
    break;
  }
  ::freeifaddrs(list);
  return 0;
}

}  // namespace Vorn
