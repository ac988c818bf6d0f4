// Tests of named events: registration, the delivery walk and its results, the queue
// and its pumps, and posting from other threads.
#include "client/cvn/engine/core/EventManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace Vorn {
namespace {

// A listener that records what it receives and runs an optional action.
struct Recorder : EventBase {
  explicit Recorder(std::vector<std::u16string>* log, std::u16string tag = u"")
      : log(log), tag(std::move(tag)) {}
  int32_t OnEvent(const std::u16string& name, const std::u16string& arg) override {
    log->push_back(tag + u":" + name + u"=" + arg);
    return action ? action() : 0;
  }
  std::vector<std::u16string>* log;
  std::u16string tag;
  std::function<int32_t()> action;
};

TEST(NamedEvents, RegistrationKeepsOrderAndIgnoresDuplicatesAndEmptyNames) {
  EventManager m;
  std::vector<std::u16string> log;
  Recorder a(&log, u"a"), b(&log, u"b");
  EXPECT_EQ(m.Register(u"", &a), nullptr);
  EventListeners* list = m.Register(u"Go", &b);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(m.Register(u"Go", &a), list);
  m.Register(u"Go", &b);
  EXPECT_EQ(list->Size(), 2u);
  EXPECT_EQ(m.Post(u"Go", u"1", true), kPostListened);
  EXPECT_EQ(log, (std::vector<std::u16string>{u"b:Go=1", u"a:Go=1"}));
  EXPECT_EQ(b.RegisteredNames().count(u"Go"), 1u);
  EXPECT_EQ(b.Manager(), &m);

  // Unregister keeps the (now shorter) list and the listener's own names.
  m.Unregister(u"Go", &b);
  EXPECT_EQ(m.Find(u"Go"), list);
  EXPECT_EQ(b.RegisteredNames().count(u"Go"), 1u);
  m.Unregister(u"Go", &a);
  EXPECT_EQ(m.Post(u"Go", u"", true), kPostNoListener);
  m.RemoveEvent(u"Go");
  EXPECT_EQ(m.Find(u"Go"), nullptr);
}

TEST(NamedEvents, StopEndsTheWalkAndDisabledListenersAreSkippedButKept) {
  EventManager m;
  std::vector<std::u16string> log;
  Recorder a(&log, u"a"), b(&log, u"b"), c(&log, u"c");
  for (auto* r : {&a, &b, &c}) m.Register(u"E", r);
  b.action = [] { return kEventStop; };
  m.Post(u"E", u"x", true);
  EXPECT_EQ(log, (std::vector<std::u16string>{u"a:E=x", u"b:E=x"}));

  log.clear();
  b.Disable();
  m.Post(u"E", u"y", true);
  EXPECT_EQ(log, (std::vector<std::u16string>{u"a:E=y", u"c:E=y"}));

  log.clear();
  b.Enable();
  b.action = nullptr;
  m.Post(u"E", u"z", true);
  EXPECT_EQ(log, (std::vector<std::u16string>{u"a:E=z", u"b:E=z", u"c:E=z"}));
}

TEST(NamedEvents, ListenerDeletingItselfAndReturningRestartIsSafe) {
  EventManager m;
  std::vector<std::u16string> log;
  Recorder a(&log, u"a");
  auto* b = new Recorder(&log, u"b");
  Recorder c(&log, u"c");
  m.Register(u"E", &a);
  m.Register(u"E", b);
  m.Register(u"E", &c);
  b->action = [&] {
    delete b;
    return kEventRestart;
  };
  m.Post(u"E", u"", true);
  // The walk restarts at the first remaining listener: a is called again.
  EXPECT_EQ(log, (std::vector<std::u16string>{u"a:E=", u"b:E=", u"a:E=", u"c:E="}));
  EXPECT_EQ(m.Find(u"E")->Size(), 2u);
  log.clear();
  m.Post(u"E", u"", true);
  EXPECT_EQ(log, (std::vector<std::u16string>{u"a:E=", u"c:E="}));
}

TEST(NamedEvents, RemovingListenersWithoutRestartDoesNotBreakTheWalk) {
  // A listener that deletes the next listener and itself but returns 0: the walk goes
  // on past the removed entries without touching them.
  EventManager m;
  std::vector<std::u16string> log;
  auto* a = new Recorder(&log, u"a");
  auto* b = new Recorder(&log, u"b");
  Recorder c(&log, u"c");
  m.Register(u"E", a);
  m.Register(u"E", b);
  m.Register(u"E", &c);
  a->action = [&] {
    delete b;
    delete a;
    return kEventContinue;
  };
  m.Post(u"E", u"", true);
  EXPECT_EQ(log, (std::vector<std::u16string>{u"a:E=", u"c:E="}));
  EXPECT_EQ(m.Find(u"E")->Size(), 1u);
}

TEST(NamedEvents, ListenerRegisteredDuringTheWalkReceivesTheSameEvent) {
  EventManager m;
  std::vector<std::u16string> log;
  Recorder a(&log, u"a"), late(&log, u"late");
  m.Register(u"E", &a);
  a.action = [&] {
    m.Register(u"E", &late);
    return 0;
  };
  m.Post(u"E", u"1", true);
  EXPECT_EQ(log, (std::vector<std::u16string>{u"a:E=1", u"late:E=1"}));
}

TEST(NamedEvents, QueuedEventsAreDeliveredInOrderIncludingThosePostedDuringThePump) {
  EventManager m;
  std::vector<std::u16string> log;
  Recorder a(&log, u"a");
  // Posted before anyone listens: queued anyway, result 2, delivered because a
  // listener registered before the pump.
  EXPECT_EQ(m.Post(u"One", u"1", false), kPostNoListener);
  EXPECT_EQ(m.Post(u"Nobody", u"", false), kPostNoListener);
  m.Register(u"One", &a);
  m.Register(u"Two", &a);
  EXPECT_EQ(m.Post(u"Two", u"2", false), kPostListened);
  a.action = [&] {
    if (log.size() == 1) m.Post(u"Two", u"3", false);
    return 0;
  };
  EXPECT_EQ(m.QueuedCount(), 3u);
  m.DispatchQueued();
  EXPECT_EQ(log, (std::vector<std::u16string>{u"a:One=1", u"a:Two=2", u"a:Two=3"}));
  EXPECT_EQ(m.QueuedCount(), 0u);
}

TEST(NamedEvents, DispatchQueuedOnlyDeliversAllowedAndDeviceEventsAndDropsTheRest) {
  EventManager m;
  std::vector<std::u16string> log;
  Recorder a(&log, u"a");
  for (auto n : {u"Download Pulse", u"UpdateQuit Click", u"ResetDevice", u"LostDevice"}) m.Register(n, &a);
  m.Post(u"UpdateQuit Click", u"", false);
  m.Post(u"Download Pulse", u"50", false);
  m.Post(u"ResetDevice", u"", false);
  m.Post(u"LostDevice", u"", false);
  m.DispatchQueuedOnly({u"Download Pulse"});
  EXPECT_EQ(log, (std::vector<std::u16string>{u"a:Download Pulse=50", u"a:ResetDevice=", u"a:LostDevice="}));
  log.clear();
  m.DispatchQueued();  // the discarded click is gone for good
  EXPECT_TRUE(log.empty());
}

TEST(NamedEvents, ListenerOutlivingItsManagerIsDetached) {
  std::vector<std::u16string> log;
  Recorder survivor(&log);
  {
    EventManager m;
    m.Register(u"A", &survivor);
    m.Register(u"B", &survivor);
    m.Post(u"A", u"", false);
  }
  EXPECT_EQ(survivor.Manager(), nullptr);
  // The destructor of the survivor runs at the end of the test without touching the
  // destroyed manager (AddressSanitizer would report it).
}

TEST(NamedEvents, ConcurrentPostersLoseNothingAndKeepTheirOrder) {
  EventManager m;
  struct Counter : EventBase {
    int32_t OnEvent(const std::u16string&, const std::u16string& arg) override {
      received.push_back(arg);
      return 0;
    }
    std::vector<std::u16string> received;
  } counter;
  m.Register(u"Work Done", &counter);
  constexpr int kThreads = 4, kPerThread = 5000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&m, t] {
      for (int i = 0; i < kPerThread; ++i) {
        std::string s = std::to_string(t) + ":" + std::to_string(i);
        m.Post(u"Work Done", std::u16string(s.begin(), s.end()), false);
      }
    });
  // The main thread pumps while the others post.
  size_t total = kThreads * kPerThread;
  while (counter.received.size() < total) {
    m.DispatchQueued();
    std::this_thread::yield();
  }
  for (auto& t : threads) t.join();
  m.DispatchQueued();
  ASSERT_EQ(counter.received.size(), total);
  std::vector<int> next(kThreads, 0);
  for (const auto& arg : counter.received) {
    std::string s(arg.begin(), arg.end());
    int t = std::stoi(s.substr(0, s.find(':')));
    int i = std::stoi(s.substr(s.find(':') + 1));
    ASSERT_EQ(i, next[t]) << "thread " << t << " out of order or duplicated";
    ++next[t];
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kPerThread);
}

TEST(NamedEvents, RemovalsInsideANestedWalkWaitUntilTheOuterWalkEnds) {
  // a posts the event again while it is being delivered; inside that nested walk b
  // deletes c and unregisters a and itself. The outer walk, which stands on a's slot,
  // then goes on past the empty slots to d.
  EventManager m;
  std::vector<std::u16string> log;
  Recorder a(&log, u"a"), b(&log, u"b"), d(&log, u"d");
  auto* c = new Recorder(&log, u"c");
  for (EventBase* r : std::initializer_list<EventBase*>{&a, &b, c, &d}) m.Register(u"E", r);
  a.action = [&] {
    if (log.size() == 1) m.Post(u"E", u"inner", true);
    return kEventContinue;
  };
  b.action = [&] {
    delete c;
    m.Unregister(u"E", &a);
    m.Unregister(u"E", &b);
    return kEventContinue;
  };
  m.Post(u"E", u"outer", true);
  EXPECT_EQ(log, (std::vector<std::u16string>{u"a:E=outer", u"a:E=inner", u"b:E=inner", u"d:E=inner",
                                              u"d:E=outer"}));
  EXPECT_EQ(m.Find(u"E")->Size(), 1u);
  log.clear();
  m.Post(u"E", u"again", true);
  EXPECT_EQ(log, (std::vector<std::u16string>{u"d:E=again"}));
}

TEST(NamedEvents, RemovingTheEventOrListenersDuringDeliveryIsSafe) {
  for (bool immediate : {false, true}) {
    SCOPED_TRACE(immediate ? "immediate" : "queued");
    EventManager m;
    std::vector<std::u16string> log;
    Recorder a(&log, u"a"), keep(&log, u"keep");
    auto* gone = new Recorder(&log, u"gone");
    m.Register(u"E", &a);
    m.Register(u"E", gone);
    m.Register(u"F", gone);
    m.Register(u"F", &keep);
    // a deletes a listener of both names and removes the event whose walk is running
    // (the walk keeps its list); the restart calls a again, which then stops.
    a.action = [&, first = true]() mutable {
      if (!first) return kEventStop;
      first = false;
      delete gone;
      m.RemoveEvent(u"E");
      return kEventRestart;
    };
    m.Post(u"E", u"1", immediate);
    m.Post(u"F", u"2", immediate);
    m.Post(u"E", u"3", immediate);  // nobody listens by then
    m.DispatchQueued();
    EXPECT_EQ(log, (std::vector<std::u16string>{u"a:E=1", u"a:E=1", u"keep:F=2"}));
    EXPECT_EQ(m.Find(u"E"), nullptr);
  }
}

TEST(NamedEvents, AListenerMayWaitForAThreadThatPosts) {
  // Listeners never run under the queue's lock: a worker that posts while a listener
  // waits for it is not blocked (with the lock held the wait would run out).
  EventManager m;
  std::vector<std::u16string> log;
  Recorder waiter(&log, u"waiter"), done(&log, u"done");
  m.Register(u"Start", &waiter);
  m.Register(u"Done", &done);
  std::thread worker;
  bool workerPosted = false;
  waiter.action = [&] {
    std::promise<void> posted;
    auto ready = posted.get_future();
    worker = std::thread([&m, p = std::move(posted)]() mutable {
      m.Post(u"Done", u"from worker", false);
      p.set_value();
    });
    workerPosted = ready.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    return kEventContinue;
  };
  for (bool immediate : {false, true}) {
    workerPosted = false;
    m.Post(u"Start", immediate ? u"immediate" : u"queued", immediate);
    m.DispatchQueued();
    worker.join();
    EXPECT_TRUE(workerPosted) << immediate;
    m.DispatchQueued();
  }
  EXPECT_EQ(log, (std::vector<std::u16string>{u"waiter:Start=queued", u"done:Done=from worker",
                                              u"waiter:Start=immediate", u"done:Done=from worker"}));
}

}  // namespace
}  // namespace Vorn
