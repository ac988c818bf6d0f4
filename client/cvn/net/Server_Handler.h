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
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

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
// How long the rest of a message may keep the reader waiting once the message has begun.
inline constexpr int kMessageStallSeconds = 30;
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
  // Reads exactly n bytes; false on end of stream, error or a stall.
  bool ReadExactly(char* into, size_t n);
  static void Scramble(ACE_Message_Block* block);
  int Queue(ACE_Message_Block* block, ACE_Time_Value* timeout);
  int ReadFailed(ACE_Message_Block* block);
  void DeliverPacked(const ServerMessageHeader& outer, ACE_Message_Block* block);
  // Stops the send thread and closes the socket once the handler left the reactor.
  void EndConnection();

  bool busy_ = false;
  LogicBase* receiver_;
  void* openArg_ = nullptr;
  std::unique_ptr<Connector> connector_;

  std::atomic<bool> quiet_{false};  // a quiet disconnect is under way: no closing notice
  int readError_ = 0;               // the error of the failed read, for handle_close
  int pendingError_ = 0;            // a socket error seen while looking ahead, for the next call
  bool headerSeen_ = false;         // the next header has arrived (still unread in the socket)
  char nextHead_[sizeof(ServerMessageHeader)] = {};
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
