// The reactor thread: runs a reactor's event loop on a thread of ACE's thread manager until
// the guard ends the loop.
#pragma once

#include <ace/Reactor.h>

namespace Vorn {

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
