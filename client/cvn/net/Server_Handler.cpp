// The server connection: input path on the reactor thread, send path on the caller's thread,
// send thread, connect, disconnect and close.
#include "client/cvn/net/Server_Handler.h"

#include <ace/Guard_T.h>
#include <ace/Lock.h>
#include <ace/OS_NS_string.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "client/cvn/net/BlockAllocator.h"
#include "client/cvn/net/NetLog.h"
#include "client/cvn/net/PacketCipher.h"
#include "include/common/CommandCodes.h"
#include "platform/net/UdpSocket.h"
#include "server/engine/Protocol.h"
#include "server/engine/RunLength.h"

namespace Vorn {

namespace {

std::u16string Widen(const std::string& s) {
  return std::u16string(s.begin(), s.end());
}

// The act of the stall timer, which tells it from the receiver's timers.
const char kStallTimer = 0;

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
    busy_ = false;
    quiet_ = false;
    readError_ = 0;
    ResetReadBuffer();
    msg_queue()->high_water_mark(kSendQueueWaterMark);
    msg_queue()->low_water_mark(kSendQueueWaterMark);
    msg_queue()->flush();
    msg_queue()->activate();
    receiver_->connection_ = this;
    receiver_->connected_ = true;
    reading_ = true;
    if (reactor()->register_handler(this, ACE_Event_Handler::READ_MASK) == -1) {
      reading_ = false;
      receiver_->connected_ = false;
      msg_queue()->deactivate();
      return -1;
    }
  }
  receiver_->OnConnected();
  // A send thread started after an early close finds its queue shut and ends at once.
  return activate(THR_NEW_LWP | THR_JOINABLE, 1);
}

int Server_Handler::ReadFailed(int error) {
  readError_ = error;
  NetLogError(u"Close Socket: Recv");
  busy_ = false;
  return -1;
}

void Server_Handler::ResetReadBuffer() {
  if (inSize_ != kReadChunk) {
    in_ = std::make_unique_for_overwrite<char[]>(kReadChunk);
    inSize_ = kReadChunk;
  }
  inBegin_ = inEnd_ = 0;
}

void Server_Handler::MakeRoom(size_t need) {
  const size_t have = inEnd_ - inBegin_;
  if (inSize_ - inEnd_ >= need) return;
  if (inSize_ - have >= need) {
    std::memmove(in_.get(), in_.get() + inBegin_, have);
  } else {
    size_t size = std::max(have + need, kReadChunk);
    auto bigger = std::make_unique_for_overwrite<char[]>(size);
    std::memcpy(bigger.get(), in_.get() + inBegin_, have);
    in_ = std::move(bigger);
    inSize_ = size;
  }
  inBegin_ = 0;
  inEnd_ = have;
}

int Server_Handler::handle_input(ACE_HANDLE) {
  if (busy_) return 0;
  busy_ = true;
  // Room for what the socket may hold, and for the whole of a begun message whose header
  // is here (its length was checked when the header arrived).
  size_t want = kReadChunk;
  const size_t have = inEnd_ - inBegin_;
  if (have >= sizeof(ServerMessageHeader)) {
    ServerMessageHeader header;
    std::memcpy(&header, in_.get() + inBegin_, sizeof header);
    const size_t frame = sizeof header + size_t{header.length};
    want = std::max(want, frame - have);
  }
  MakeRoom(want);
  // One read of whatever has arrived; the handler never waits for the rest of a message.
  const size_t room = inSize_ - inEnd_;
  errno = 0;
  ssize_t got = peer().recv(in_.get() + inEnd_, room, MSG_DONTWAIT);
  if (got == 0) return ReadFailed(0);  // the peer closed: no socket error
  if (got < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      busy_ = false;
      return 0;
    }
    return ReadFailed(errno);
  }
  inEnd_ += static_cast<size_t>(got);
  if (!FrameMessages()) return ReadFailed(errno);
  if (inBegin_ == inEnd_) {
    // Nothing begun: a buffer grown for a long message is given back.
    if (inSize_ > kReadChunk)
      ResetReadBuffer();
    else
      inBegin_ = inEnd_ = 0;
  } else {
    lastArrival_ = std::chrono::steady_clock::now();
    WatchStall();
  }
  busy_ = false;
  errno = 0;
  // A read that filled the room may have left more in the socket: a positive result has
  // the reactor call again at once.
  return static_cast<size_t>(got) == room ? 1 : 0;
}

bool Server_Handler::FrameMessages() {
  // The messages of this read reach the receiver together, also those before a failure.
  struct HandOn {
    Server_Handler& self;
    ~HandOn() {
      if (self.ready_.empty()) return;
      self.receiver_->ReceiveAll(self.ready_.data(), self.ready_.size());
      self.ready_.clear();
    }
  } handOn{*this};
  while (inEnd_ - inBegin_ >= sizeof(ServerMessageHeader)) {
    char* frame = in_.get() + inBegin_;
    ServerMessageHeader header;
    std::memcpy(&header, frame, sizeof header);
    // The announced length is the only size information; past the limit the message is not
    // read and the connection ends.
    if (header.length > kMaxServerPayload) {
      errno = EMSGSIZE;
      return false;
    }
    const size_t size = sizeof header + size_t{header.length};
    if (inEnd_ - inBegin_ < size) break;
    if (!Deliver(frame, header)) {
      errno = ENOMEM;
      return false;
    }
    inBegin_ += size;
  }
  return true;
}

bool Server_Handler::Deliver(char* frame, const ServerMessageHeader& header) {
  const size_t size = sizeof header + size_t{header.length};
  ACE_Message_Block* block = MakeReceivedBlock(size);
  if (!block) return false;
  // Unscrambled where it was read (bytes still in the cache), then copied once.
  if (header.command != cmd::kPacked) GetPacketCipher().Decipher(frame + sizeof header, header.length);
  std::memcpy(block->wr_ptr(), frame, size);
  block->wr_ptr(size);
  block->rd_ptr(sizeof header);
  if (header.command == cmd::kPacked || header.command == cmd::kPackedScrambled) {
    DeliverPacked(header, block);
  } else {
    ready_.push_back({header, block});
  }
  return true;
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
  ACE_Message_Block* message = MakeReceivedBlock(unpacked.size());
  if (!message) {
    NetLogError(u"Unpack Error: " + Widen(std::to_string(outer.command)) + u", " +
                Widen(std::to_string(packedLength)));
    return;
  }
  WriteBytes(*message, unpacked.data(), unpacked.size());
  ReadFixedRecord(inner, *message);
  ready_.push_back({inner, message});
}

void Server_Handler::WatchStall() {
  if (stallTimer_ != -1) return;
  stallTimer_ = reactor()->schedule_timer(this, &kStallTimer, stall_);
}

void Server_Handler::CancelStallTimer() {
  // Under the reactor's lock no timer is being dispatched, so the id is the pending one.
  ACE_Guard<ACE_Lock> guard(reactor()->lock());
  long id = stallTimer_.exchange(-1);
  if (id != -1) reactor()->cancel_timer(id);
}

int Server_Handler::handle_timeout(const ACE_Time_Value& now, const void* act) {
  if (act != &kStallTimer) return receiver_->OnTimer(now);
  stallTimer_ = -1;
  if (!reading_ || inBegin_ == inEnd_) return 0;
  // The timer was set when the message began; bytes that came since move the deadline.
  auto quiet =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - lastArrival_);
  ACE_Time_Value passed(static_cast<time_t>(quiet.count() / 1000000),
                        static_cast<suseconds_t>(quiet.count() % 1000000));
  if (passed < stall_) {
    stallTimer_ = reactor()->schedule_timer(this, &kStallTimer, stall_ - passed);
    return 0;
  }
  // The message stalled: the connection ends as after a failed read.
  ReadFailed(ETIMEDOUT);
  reactor()->remove_handler(this, ACE_Event_Handler::READ_MASK);
  return 0;
}

int Server_Handler::handle_close(ACE_HANDLE handle, ACE_Reactor_Mask) {
  // Held throughout, so that a connect or disconnect on the main thread waits for the whole
  // close, the receiver's notice included.
  std::lock_guard lock(endLock_);
  reading_ = false;
  CancelStallTimer();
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
  reading_ = false;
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
  CancelStallTimer();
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
  // Always joined: a send thread that has just left svc() no longer counts, but it still has
  // to be joined, or it is reaped only at process exit.
  wait();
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
  // The first adapter that reports an address answers; none leaves the buffer as it was.
  return plat::firstAdapterAddress(address) == plat::AdapterQuery::Failed ? -1 : 0;
}

}  // namespace Vorn
