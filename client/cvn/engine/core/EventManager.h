// Named events: receivers derive from Vorn::EventBase and register for event names
// with the process-wide EventManager; senders post an event (a name and one wide-text
// argument) for immediate delivery or into a queue that the main loop empties once per
// idle pass. Only the queue may be touched by other threads.
#pragma once

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace Vorn {

class EventManager;
class EventListeners;

// Results of OnEvent.
enum EventResult : int32_t {
  kEventContinue = 0,
  kEventStop = 1,     // no later listener receives the event
  kEventRestart = 4,  // a listener was removed or deleted: walk again from the first
};

// Results of EventManager::Post.
enum PostResult : int32_t { kPostNoListener = 2, kPostListened = 3 };

class EventBase {
 public:
  EventBase() = default;
  virtual ~EventBase();
  EventBase(const EventBase&) = delete;
  EventBase& operator=(const EventBase&) = delete;

  virtual EventBase* Disable();
  virtual EventBase* Enable();
  virtual int32_t OnEvent(const std::u16string& name, const std::u16string& argument) = 0;

  bool IsDisabled() const { return disabled_; }
  const std::set<std::u16string>& RegisteredNames() const { return names_; }
  EventManager* Manager() const { return manager_; }

 private:
  friend class EventManager;
  std::set<std::u16string> names_;
  EventManager* manager_ = nullptr;
  bool disabled_ = false;
};

// The listeners of one event name, in registration order. Removal during a delivery
// walk leaves an empty slot that the walk skips; the slots are swept when the last
// walk over the list ends, so a listener may unregister or delete any listener
// (itself included) from inside OnEvent.
class EventListeners {
 public:
  explicit EventListeners(std::u16string name) : name_(std::move(name)) {}
  void Dispatch(const std::u16string& argument);
  const std::u16string& Name() const { return name_; }
  bool Empty() const { return live_ == 0; }
  size_t Size() const { return live_; }
  bool Contains(const EventBase* listener) const;

 private:
  friend class EventManager;
  bool Add(EventBase* listener);
  void Remove(EventBase* listener);
  void Sweep();

  std::list<EventBase*> listeners_;
  std::u16string name_;
  size_t live_ = 0;
  int walking_ = 0;
};

struct QueuedEvent {
  std::u16string name;
  std::u16string argument;
};

class EventManager {
 public:
  EventManager() = default;
  ~EventManager();
  EventManager(const EventManager&) = delete;
  EventManager& operator=(const EventManager&) = delete;

  EventListeners* Register(const std::u16string& name, EventBase* listener);
  void Unregister(const std::u16string& name, EventBase* listener);
  void RemoveEvent(const std::u16string& name);
  int32_t Post(const std::u16string& name, std::u16string argument, bool immediate);
  void DispatchQueued();
  void DispatchQueuedOnly(const std::set<std::u16string>& allowed);

  // The listeners of a name (null when the name is unknown).
  EventListeners* Find(const std::u16string& name) const;
  size_t QueuedCount() const;

 private:
  void Pump(const std::set<std::u16string>* allowed);
  bool HasListeners(const std::u16string& name) const;

  std::map<std::u16string, std::shared_ptr<EventListeners>> events_;
  std::deque<QueuedEvent> queue_;
};

// The process-wide manager, created on first use.
EventManager& GetEventManager();

}  // namespace Vorn
