// The receiver of one connection's traffic: the connection hands it every received message
// and tells it when the connection opens and closes.
#pragma once

#include <ace/Message_Block.h>
#include <ace/Time_Value.h>

#include <atomic>
#include <cstddef>

#include "include/common/Protocol.h"

namespace Vorn {

class Server_Handler;

class LogicBase {
 public:
  virtual ~LogicBase() = default;
  // A received message; the receiver owns the block from then on. Reactor thread.
  virtual int Receive(const ServerMessageHeader& header, ACE_Message_Block* block) = 0;
  struct Received {
    ServerMessageHeader header;
    ACE_Message_Block* block;
  };
  // The messages of one read, oldest first; the receiver owns every block from then on.
  // Reactor thread. Each goes to Receive in turn unless the receiver takes them at once.
  virtual void ReceiveAll(const Received* messages, size_t count) {
    for (size_t i = 0; i < count; ++i) Receive(messages[i].header, messages[i].block);
  }
  // The connection ended; `text` is the system's text for a socket error or null. Reactor thread.
  virtual int OnConnectionClosed(const char16_t* text) = 0;
  // The connection opened. Main thread.
  virtual int OnConnected() = 0;
  virtual int OnTimer(const ACE_Time_Value&) { return 0; }

  Server_Handler* Connection() const { return connection_; }
  bool IsConnected() const { return connected_.load(); }

 private:
  friend class Server_Handler;
  Server_Handler* connection_ = nullptr;
  std::atomic<bool> connected_{false};  // written by the reactor thread, read by the main thread
};

}  // namespace Vorn
