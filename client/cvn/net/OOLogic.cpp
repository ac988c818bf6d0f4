// The received-message queue and its delivery to the registered receivers.
#include "client/cvn/net/OOLogic.h"

#include <ace/Guard_T.h>

#include "client/cvn/engine/core/FrameCallbacks.h"

#include <cstring>
#include <string>

namespace Vorn {

CmdDispatch::~CmdDispatch() {
  // Erases every code this object registered, whatever object the code maps to by now.
  for (uint16_t code : codes_) GetOOLogic().RemoveHandler(code);
  codes_.clear();
  if (isDefault_) GetOOLogic().ClearDefaultHandler();
}

void CmdDispatch::RegisterCommand(uint16_t code) {
  GetOOLogic().SetHandler(code, this);
  codes_.insert(code);
}

void CmdDispatch::SetDefaultHandler() {
  GetOOLogic().SetDefaultHandler(this);
  isDefault_ = true;
}

OOLogic::OOLogic() {
  // The pump runs once per idle pass of the main loop.
  GetFrameCallbacks().Set(this, [](void* self) { static_cast<OOLogic*>(self)->ProcessQueue(); });
}

OOLogic::~OOLogic() {
  GetFrameCallbacks().Remove(this);
  for (size_t i = next_; i < taken_.size(); ++i) taken_[i].block->release();
  for (Entry& e : queue_) e.block->release();
}

int OOLogic::Receive(const ServerMessageHeader& header, ACE_Message_Block* block) {
  ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, queueLock_, 0);
  queue_.push_back({header, block});
  return 0;
}

void OOLogic::ReceiveAll(const Received* messages, size_t count) {
  ACE_GUARD(ACE_Recursive_Thread_Mutex, guard, queueLock_);
  queue_.insert(queue_.end(), messages, messages + count);
}

int OOLogic::OnConnectionClosed(const char16_t* text) {
  ACE_Message_Block* block;
  if (text) {
    size_t bytes = (std::char_traits<char16_t>::length(text) + 1) * 2;
    block = new ACE_Message_Block(bytes);
    std::memcpy(block->wr_ptr(), text, bytes);
    block->wr_ptr(bytes);
  } else {
    block = new ACE_Message_Block(size_t{0});
  }
  ServerMessageHeader header{};
  header.command = 0;
  header.length = kConnectionClosedLength;
  return Receive(header, block);
}

int OOLogic::OnConnected() {
  return defaultHandler_ ? defaultHandler_->OnConnected() : 0;
}

bool OOLogic::ProcessQueue() {
  for (;;) {
    if (next_ == taken_.size()) {
      // Everything queued so far is taken under one lock, so that the reactor thread,
      // which appends meanwhile, and this thread seldom wait for each other. The two
      // vectors change places and keep their room, so queueing allocates nothing once
      // they have grown.
      taken_.clear();
      next_ = 0;
      ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, queueLock_, true);
      if (queue_.empty()) break;
      taken_.swap(queue_);
    }
    Entry entry = taken_[next_++];
    // Receivers run without the lock, so the reactor thread never waits on one.
    if (entry.header.command == 0 && entry.header.length == kConnectionClosedLength) {
      if (defaultHandler_) defaultHandler_->OnConnectionClosed(entry.block);
    } else {
      auto it = handlers_.find(entry.header.command);
      if (it != handlers_.end()) it->second->OnCommand(entry.header.command, entry.block);
    }
    entry.block->release();
  }
  return true;
}

void OOLogic::DispatchCommand(uint16_t code) {
  ACE_GUARD(ACE_Recursive_Thread_Mutex, guard, queueLock_);
  auto handler = handlers_.find(code);
  if (handler == handlers_.end()) return;
  // The entries taken for delivery (from next_ on) are older than those still queued.
  struct Range {
    std::vector<Entry>* entries;
    size_t first;
  };
  for (Range range : {Range{&taken_, next_}, Range{&queue_, 0}}) {
    for (auto it = range.entries->begin() + static_cast<std::ptrdiff_t>(range.first);
         it != range.entries->end(); ++it) {
      if (it->header.command != code) continue;
      // Taken out of the queue before the receiver runs: it may queue or dispatch again.
      Entry entry = *it;
      range.entries->erase(it);
      handler->second->OnCommand(entry.header.command, entry.block);
      entry.block->release();
      return;
    }
  }
}

void OOLogic::SetHandler(uint16_t code, CmdDispatch* handler) {
  handlers_[code] = handler;
}
void OOLogic::RemoveHandler(uint16_t code) {
  handlers_.erase(code);
}
void OOLogic::SetDefaultHandler(CmdDispatch* handler) {
  defaultHandler_ = handler;
}
void OOLogic::ClearDefaultHandler() {
  defaultHandler_ = nullptr;
}

size_t OOLogic::QueuedCount() {
  ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, queueLock_, 0);
  return taken_.size() - next_ + queue_.size();
}

OOLogic& GetOOLogic() {
  static OOLogic logic;
  return logic;
}

}  // namespace Vorn
