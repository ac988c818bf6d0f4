// The one connection to the game server: an ACE service handler whose input path runs on the
// reactor thread (read a message, unscramble, unpack, hand it to the receiver), whose send path
// scrambles and queues on the caller's thread, and whose send thread writes the queue out.
#pragma once

#include <ace/Connector.h>
#include <ace/INET_Addr.h>
#include <ace/SOCK_Connector.h>
#include <ace/SOCK_Stream.h>
#include <ace/Svc_Handler.h>
#include <ace/Synch_Traits.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "client/cvn/net/LogicBase.h"

namespace Vorn {

class Connector;

// Sizes and limits of the connection.
inline constexpr int kSocketSendBuffer = 65535;
inline constexpr size_t kSendQueueWaterMark = 0x3200000;  // 52,428,800 bytes, high and low
inline constexpr uint16_t kDefaultGameServerPort = 15525;
// The largest payload accepted from the server; a longer announced length ends the
// connection like a failed read.
inline constexpr uint32_t kMaxServerPayload = 16 * 1024 * 1024;
// How long the rest of a begun message may keep the connection waiting without a byte
// arriving; then the connection ends like a failed read.
inline constexpr int kMessageStallSeconds = 30;
// What one read asks the socket for, at least (the read buffer grows for longer messages).
inline constexpr size_t kReadChunk = 64 * 1024;
// How often a send into a closed connection is tried before the block is given up.
inline constexpr int kSendRetries = 3;

class Server_Handler : public ACE_Svc_Handler<ACE_SOCK_Stream, ACE_MT_SYNCH> {
 public:
  using Base = ACE_Svc_Handler<ACE_SOCK_Stream, ACE_MT_SYNCH>;

  // The receiver must be given; the default exists only because the connector's factory hook
  // needs one, and the connector never uses it (it always connects this handler).
  explicit Server_Handler(LogicBase* receiver = nullptr, ACE_Reactor* reactor = ACE_Reactor::instance());
  ~Server_Handler() override;

  // Connects synchronously; on success `open` has run before this returns. 0 or -1.
  int Connect(const ACE_INET_Addr& address);
  // Ends the connection without telling the receiver.
  void DisconnectQuietly() { Disconnect(false); }
  // The first network adapter's hardware address; 0 or -1.
  int GetMacAddress(uint8_t (&address)[6]);
  // Scrambles and queues a built message; the block belongs to the connection from then on.
  int Send(ACE_Message_Block* block) { return put(block, nullptr); }
  // The same, with `beforeQueue` run between scrambling and queueing: a key change made
  // there is in force before the message can leave, so before any answer to it arrives.
  int Send(ACE_Message_Block* block, const std::function<void()>& beforeQueue);

  // ACE hooks.
  int handle_input(ACE_HANDLE handle) override;
  int handle_timeout(const ACE_Time_Value& now, const void* act) override;
  int handle_close(ACE_HANDLE handle, ACE_Reactor_Mask mask) override;
  int open(void* arg) override;
  int put(ACE_Message_Block* block, ACE_Time_Value* timeout) override;
  int svc() override;
  int close(u_long flags) override;

  virtual void Disconnect(bool notify);

  LogicBase* Receiver() const { return receiver_; }
  // Shortens the wait for the rest of a begun message (tests of a stalling server).
  void SetMessageStallTimeout(const ACE_Time_Value& timeout) { stall_ = timeout; }

 private:
  int ReadFailed(int error);
  // Hands every whole message in the read buffer to the receiver, in order; false (with
  // errno set) when a header announces more than the connection accepts.
  bool FrameMessages();
  // Hands one whole message on; false when no block for it can be had.
  bool Deliver(char* frame, const ServerMessageHeader& header);
  static void Scramble(ACE_Message_Block* block);
  int Queue(ACE_Message_Block* block, ACE_Time_Value* timeout);
  void DeliverPacked(const ServerMessageHeader& outer, ACE_Message_Block* block);
  // Room for at least `need` more bytes after the buffered ones.
  void MakeRoom(size_t need);
  void ResetReadBuffer();
  // Starts the stall timer when a begun message waits for more bytes and none runs.
  void WatchStall();
  void CancelStallTimer();
  // Stops the send thread and closes the socket once the handler left the reactor.
  void EndConnection();

  bool busy_ = false;
  LogicBase* receiver_;
  void* openArg_ = nullptr;
  std::unique_ptr<Connector> connector_;

  std::atomic<bool> quiet_{false};    // a quiet disconnect is under way: no closing notice
  std::atomic<bool> reading_{false};  // the input path is registered for this connection
  int readError_ = 0;                 // the error of the failed read, for handle_close

  // Received bytes not yet handed on: [inBegin_, inEnd_) of a buffer of inSize_ bytes.
  // Whole messages are framed at every wake-up; a begun one stays here until the rest
  // arrives. Reactor thread only (and open, before the handler is registered).
  std::unique_ptr<char[]> in_;
  size_t inSize_ = 0, inBegin_ = 0, inEnd_ = 0;
  std::vector<LogicBase::Received> ready_;             // framed in this read, not yet handed on
  std::chrono::steady_clock::time_point lastArrival_;  // when the last bytes came in
  std::atomic<long> stallTimer_{-1};                   // the stall timer's id, -1 when none
  ACE_Time_Value stall_{kMessageStallSeconds};
  std::recursive_mutex endLock_;  // guards opening and ending the connection
};

class Connector : public ACE_Connector<Server_Handler, ACE_SOCK_Connector> {
 public:
  Connector(Server_Handler* handler, ACE_Reactor* reactor);
  int GetMacAddress(uint8_t (&address)[6]);

 protected:
  // Every connection uses the one handler that owns this connector.
  int make_svc_handler(Server_Handler*& sh) override;

 private:
  Server_Handler* handler_;
};

}  // namespace Vorn
