// The reactor thread: runs a reactor's event loop on a thread of ACE's thread manager until
// the guard ends the loop.
#pragma once

#include <ace/Reactor.h>

#include <memory>

namespace Vorn {

// The reactor the network client runs on: a select reactor that does not block and restore
// the signal mask around every dispatch (the client registers no signal handlers with it),
// which saves two system calls per received message. The application installs it as the
// process-wide reactor with ACE_Reactor::instance(reactor, true) before the connection is
// built; tests make their own.
std::unique_ptr<ACE_Reactor> MakeClientReactor();

class ReactorThread {
 public:
  explicit ReactorThread(ACE_Reactor* reactor = ACE_Reactor::instance());
  // Ends the event loop and waits until the thread has left it.
  ~ReactorThread();
  ReactorThread(const ReactorThread&) = delete;
  ReactorThread& operator=(const ReactorThread&) = delete;

  bool Start();
  void Stop();

 private:
  static ACE_THR_FUNC_RETURN Run(void* self);

  ACE_Reactor* reactor_;
  int group_ = -1;
};

}  // namespace Vorn
