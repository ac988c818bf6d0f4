// Dispatch of received messages: OOLogic queues what the reactor thread receives and, once
// per idle pass on the main thread, hands each message to the CmdDispatch registered for its
// command code; the default handler receives the opened and closed notices.
#pragma once

#include <ace/Message_Block.h>
#include <ace/Recursive_Thread_Mutex.h>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "client/cvn/net/LogicBase.h"

namespace Vorn {

// A queued entry with command 0 and this length field is a connection-closed notice.
inline constexpr uint32_t kConnectionClosedLength = 99;

class CmdDispatch {
 public:
  CmdDispatch() = default;
  virtual ~CmdDispatch();
  CmdDispatch(const CmdDispatch&) = delete;
  CmdDispatch& operator=(const CmdDispatch&) = delete;

  // This object receives the code from now on (a later registration by another object wins).
  virtual void RegisterCommand(uint16_t code);
  // This object receives the connection's opened and closed notices.
  virtual void SetDefaultHandler();
  // The block holds the closing text as UTF-16 with its terminator, or nothing.
  virtual int OnConnectionClosed(ACE_Message_Block*) { return 0; }
  virtual int OnConnected() { return 0; }
  // 0 when handled, -1 for a code the receiver does not know. The block stays the caller's.
  virtual int OnCommand(uint16_t code, ACE_Message_Block* block) = 0;

 private:
  std::set<uint16_t> codes_;
  bool isDefault_ = false;
};

class OOLogic : public LogicBase {
 public:
  OOLogic();
  ~OOLogic() override;

  int Receive(const ServerMessageHeader& header, ACE_Message_Block* block) override;
  // Queues the messages of one read under one lock.
  void ReceiveAll(const Received* messages, size_t count) override;
  int OnConnectionClosed(const char16_t* text) override;
  int OnConnected() override;

  // Delivers every queued message, also those queued while it runs. Main thread.
  bool ProcessQueue();
  // Delivers the oldest queued message of that code when a receiver holds the code.
  void DispatchCommand(uint16_t code);

  void SetHandler(uint16_t code, CmdDispatch* handler);
  void RemoveHandler(uint16_t code);
  void SetDefaultHandler(CmdDispatch* handler);
  void ClearDefaultHandler();

  size_t QueuedCount();

 private:
  using Entry = Received;

  std::map<uint16_t, CmdDispatch*> handlers_;
  CmdDispatch* defaultHandler_ = nullptr;
  std::vector<Entry> queue_;  // appended at the end, oldest first
  // Entries taken off the queue for delivery, oldest first, the next one at next_; main
  // thread only.
  std::vector<Entry> taken_;
  size_t next_ = 0;
  ACE_Recursive_Thread_Mutex queueLock_;
};

OOLogic& GetOOLogic();

}  // namespace Vorn
