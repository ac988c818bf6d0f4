// Named events: registration, posting, the queue and the delivery walk.
#include "client/cvn/engine/core/EventManager.h"

#include <mutex>

namespace Vorn {

namespace {

// Guards the queue, and the registrations while they change, so that a post from
// another thread can look up its listeners safely. Recursive, so a listener may post
// from inside a delivery; never held while a listener runs.
std::recursive_mutex g_queueMutex;

}  // namespace

// ---- EventBase ----------------------------------------------------------------------

EventBase::~EventBase() {
  // manager_ is null if the listener never registered or the manager was destroyed first.
  // Unregister leaves names_ alone, so it can be walked here.
  if (manager_) {
    for (const auto& name : names_) manager_->Unregister(name, this);
  }
  names_.clear();
}

EventBase* EventBase::Disable() {
  disabled_ = true;
  return this;
}

EventBase* EventBase::Enable() {
  disabled_ = false;
  return this;
}

// ---- EventListeners -----------------------------------------------------------------

bool EventListeners::Contains(const EventBase* listener) const {
  for (const EventBase* l : listeners_)
    if (l == listener) return true;
  return false;
}

bool EventListeners::Add(EventBase* listener) {
  if (Contains(listener)) return false;
  listeners_.push_back(listener);
  ++live_;
  return true;
}

void EventListeners::Remove(EventBase* listener) {
  for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
    if (*it != listener) continue;
    --live_;
    // During a walk the entry is only nulled, which keeps Dispatch's iterator valid; Sweep drops
    // it later.
    if (walking_)
      *it = nullptr;
    else
      listeners_.erase(it);
    return;
  }
}

void EventListeners::Sweep() {
  listeners_.remove(nullptr);
}

void EventListeners::Dispatch(const std::u16string& argument) {
  // A depth rather than a flag, since a listener may post the same event again from inside its
  // call.
  ++walking_;
  // Listeners added during the walk go to the end of the list and are still reached by it, unless
  // one stops it first.
  for (auto it = listeners_.begin(); it != listeners_.end();) {
    EventBase* l = *it;
    if (!l || l->IsDisabled()) {
      ++it;
      continue;
    }
    int32_t r = l->OnEvent(name_, argument);
    if (r == kEventStop) break;
    // Restarting calls the earlier listeners again, so a listener must not answer this way every
    // time or the walk never ends.
    if (r == kEventRestart)
      it = listeners_.begin();
    else
      ++it;
  }
  // Only the outermost walk sweeps. Three entries with one nulled leave live_ at 2 against a size
  // of 3, which shows there is something to remove.
  if (--walking_ == 0 && live_ != listeners_.size()) {
    std::lock_guard lk(g_queueMutex);
    Sweep();
  }
}

// ---- EventManager -------------------------------------------------------------------

EventManager::~EventManager() {
  std::lock_guard lk(g_queueMutex);
  for (auto& [name, list] : events_)
    for (EventBase* l : list->listeners_)
      if (l) l->manager_ = nullptr;
  events_.clear();
  queue_.clear();
}

EventManager& GetEventManager() {
  static EventManager manager;
  return manager;
}

EventListeners* EventManager::Register(const std::u16string& name, EventBase* listener) {
  if (name.empty()) return nullptr;
  std::lock_guard lk(g_queueMutex);
  listener->names_.insert(name);
  listener->manager_ = this;
  auto& slot = events_[name];
  if (!slot) slot = std::make_shared<EventListeners>(name);
  slot->Add(listener);
  // The list belongs to events_; the pointer must not be used once RemoveEvent has dropped the
  // name.
  return slot.get();
}

void EventManager::Unregister(const std::u16string& name, EventBase* listener) {
  std::lock_guard lk(g_queueMutex);
  auto it = events_.find(name);
  // The name may be gone already, since RemoveEvent does not update the listeners' names_.
  if (it != events_.end()) it->second->Remove(listener);
}

void EventManager::RemoveEvent(const std::u16string& name) {
  // Declared before the lock and so destroyed after it: if this is the last reference, the list is
  // freed with the mutex released.
  std::shared_ptr<EventListeners> gone;  // a walk in progress keeps its own reference
  std::lock_guard lk(g_queueMutex);
  auto it = events_.find(name);
  if (it == events_.end()) return;
  gone = std::move(it->second);
  events_.erase(it);
}

EventListeners* EventManager::Find(const std::u16string& name) const {
  auto it = events_.find(name);
  return it == events_.end() ? nullptr : it->second.get();
}

bool EventManager::HasListeners(const std::u16string& name) const {
  auto it = events_.find(name);
  return it != events_.end() && !it->second->Empty();
}

size_t EventManager::QueuedCount() const {
  std::lock_guard lk(g_queueMutex);
  return queue_.size();
}

int32_t EventManager::Post(const std::u16string& name, std::u16string argument, bool immediate) {
  if (!immediate) {
    std::unique_lock lk(g_queueMutex);
    if (!lk.owns_lock()) return kPostNoListener;
    // Queued even without listeners, because they are looked up again at delivery; the result only
    // tells whether there were any when posting.
    queue_.push_back(QueuedEvent{name, std::move(argument)});
    return HasListeners(name) ? kPostListened : kPostNoListener;
  }
  auto it = events_.find(name);
  if (it == events_.end() || it->second->Empty()) return kPostNoListener;
  // This copy keeps the list alive if a listener removes the event during the walk.
  std::shared_ptr<EventListeners> list = it->second;
  list->Dispatch(argument);
  return kPostListened;
}

void EventManager::Pump(const std::set<std::u16string>* allowed) {
  std::unique_lock lk(g_queueMutex);
  // Runs until the queue is empty, so events that listeners queue meanwhile are handled in this
  // same call.
  while (!queue_.empty()) {
    QueuedEvent ev = std::move(queue_.front());
    queue_.pop_front();
    // Released during delivery so that other threads can post while listeners run.
    lk.unlock();
    // An event that is not allowed has already left the queue and is discarded, not kept for
    // later; the two device events pass regardless of the set.
    bool deliver =
        !allowed || allowed->count(ev.name) || ev.name == u"ResetDevice" || ev.name == u"LostDevice";
    if (deliver) {
      auto it = events_.find(ev.name);
      if (it != events_.end() && !it->second->Empty()) {
        std::shared_ptr<EventListeners> list = it->second;
        list->Dispatch(ev.argument);
      }
    }
    lk.lock();
  }
}

void EventManager::DispatchQueued() {
  Pump(nullptr);
}

void EventManager::DispatchQueuedOnly(const std::set<std::u16string>& allowed) {
  Pump(&allowed);
}

}  // namespace Vorn
