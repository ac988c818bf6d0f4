// Test helpers of the network client: a recording receiver and a connection to the test
// game server on its own reactor and reactor thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "client/cvn/net/LogicBase.h"
#include "client/cvn/net/NetLog.h"
#include "client/cvn/net/ReactorThread.h"
#include "client/cvn/net/Server_Handler.h"
#include "tools/testserver/TestServer.h"

namespace Vorn::testing {

// What a receiver saw: a message, or a closing notice with or without text.
struct Seen {
  bool closed = false;
  std::optional<std::u16string> text;  // closing text
  uint16_t command = 0;
  uint32_t length = 0;
  std::string payload;
};

class Recorder : public LogicBase {
 public:
  int Receive(const ServerMessageHeader& header, ACE_Message_Block* block) override {
    Seen s;
    s.command = header.command;
    s.length = header.length;
    s.payload.assign(block->rd_ptr(), block->length());
    block->release();
    Push(std::move(s));
    return 0;
  }
  int OnConnectionClosed(const char16_t* text) override {
    Seen s;
    s.closed = true;
    if (text) s.text = std::u16string(text);
    Push(std::move(s));
    return 0;
  }
  int OnConnected() override {
    std::lock_guard lock(mutex_);
    ++opened_;
    return 0;
  }
  // Waits until `n` notices in all have arrived; returns them.
  std::vector<Seen> WaitFor(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return seen_.size() >= n; });
    return seen_;
  }
  std::vector<Seen> Seen_() {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  int opened() {
    std::lock_guard lock(mutex_);
    return opened_;
  }

 private:
  void Push(Seen s) {
    {
      std::lock_guard lock(mutex_);
      seen_.push_back(std::move(s));
    }
    changed_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Seen> seen_;
  int opened_ = 0;
};

// Collects the red lines of the network threads.
class LogLines {
 public:
  LogLines() {
    SetNetLogObserver([this](const std::u16string& line) {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    });
  }
  ~LogLines() { SetNetLogObserver(nullptr); }
  std::vector<std::u16string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  size_t Count(const std::u16string& prefix) {
    size_t n = 0;
    for (const auto& l : lines()) n += l.starts_with(prefix);
    return n;
  }

 private:
  std::mutex mutex_;
  std::vector<std::u16string> lines_;
};

inline ACE_INET_Addr AddressOf(const cvn::testserver::TestServer& server) {
  return ACE_INET_Addr(server.port(), server.address().c_str());
}

}  // namespace Vorn::testing
