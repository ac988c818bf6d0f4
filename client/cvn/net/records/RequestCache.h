// Request-and-wait caches: records the session may not hold yet (commanders, designs,
// the army of a player, armies). A lookup returns a cached record at once; otherwise it
// sends the request and waits on the main thread, delivering only replies of the awaited
// command, until a reply has stored the key. The wait ends when the connection is lost or
// after kWaitTimeoutMs, so a silent server cannot freeze the client; the caller then gets
// a zero-filled record, and a later lookup asks again.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>

#include "include/common/CommandCodes.h"
#include "include/common/CommanderRecords.h"
#include "include/common/SocialRecords.h"
#include "platform/core/Clock.h"

namespace records {

// What a cache needs of the connection and the dispatcher.
class RequestChannel {
 public:
  virtual ~RequestChannel() = default;
  // Builds the 4-byte request {key} for `command` and hands it to the connection.
  virtual void SendRequest(uint16_t command, int32_t key) = 0;
  // Delivers the queued replies of `replyCode` to their receiver (which stores them).
  virtual void DispatchReplies(uint16_t replyCode) = 0;
  virtual bool Connected() const = 0;
};

inline constexpr uint32_t kWaitTimeoutMs = 10000;
inline constexpr uint32_t kWaitStepMs = 5;

template <typename V>
class RequestCache {
 public:
  RequestCache(uint16_t request, uint16_t reply) : request_(request), reply_(reply) {
    std::memset(static_cast<void*>(&empty_), 0, sizeof empty_);
  }

  void SetChannel(RequestChannel* channel) { channel_ = channel; }
  uint16_t RequestCode() const { return request_; }
  uint16_t ReplyCode() const { return reply_; }

  // The value for `key`, asked for and waited for when it is not cached.
  const V& Get(int32_t key) {
    if (const V* v = Find(key)) return *v;
    if (!channel_ || !channel_->Connected()) return empty_;
    channel_->SendRequest(request_, key);
    const uint32_t start = plat::clock().millis();
    while (!Find(key)) {
      if (!channel_->Connected() || plat::clock().millis() - start >= kWaitTimeoutMs) return empty_;
      plat::clock().sleepMs(kWaitStepMs);
      channel_->DispatchReplies(reply_);
    }
    return *Find(key);
  }

  // Stores a value (replacing one with the same key); the reply handlers call this.
  void Store(int32_t key, const V& value) { map_[key] = value; }
  const V* Find(int32_t key) const {
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : &it->second;
  }
  const std::map<int32_t, V>& All() const { return map_; }
  // Forgets one value; the next lookup asks again.
  void Erase(int32_t key) { map_.erase(key); }
  void Clear() { map_.clear(); }

 private:
  uint16_t request_;
  uint16_t reply_;
  RequestChannel* channel_ = nullptr;
  std::map<int32_t, V> map_;
  V empty_;
};

// Commanders by id: request 160, reply 62.
class CommanderCache : public RequestCache<CommanderRecord> {
 public:
  CommanderCache() : RequestCache(cmd::kRequestCommander, cmd::kCommander) {}
};

// Ship designs by id: request 155, reply 94.
class DesignCache : public RequestCache<ShipDesign> {
 public:
  DesignCache() : RequestCache(cmd::kRequestDesign, cmd::kDesign) {}
};

// The army id of a player (<= 0: none): request 209, reply 209.
class ArmyOfPlayerCache : public RequestCache<int32_t> {
 public:
  ArmyOfPlayerCache() : RequestCache(cmd::kArmyOfPlayer, cmd::kArmyOfPlayer) {}
};

// Armies by id: request 208, reply 101.
class ArmyCache : public RequestCache<ArmyRecord> {
 public:
  ArmyCache() : RequestCache(cmd::kRequestArmy, cmd::kArmy) {}
};

}  // namespace records
