// The reactor thread.
#include "client/cvn/net/ReactorThread.h"

#include <ace/Select_Reactor.h>
#include <ace/Thread_Manager.h>

namespace Vorn {

std::unique_ptr<ACE_Reactor> MakeClientReactor() {
  auto* impl = new ACE_Select_Reactor(nullptr, nullptr, ACE_DISABLE_NOTIFY_PIPE_DEFAULT, nullptr,
                                      /*mask_signals=*/false);
  // The wrapper owns the implementation and deletes it with itself.
  return std::make_unique<ACE_Reactor>(impl, /*delete_implementation=*/true);
}

ReactorThread::ReactorThread(ACE_Reactor* reactor) : reactor_(reactor) {}
ReactorThread::~ReactorThread() {
  Stop();
}

ACE_THR_FUNC_RETURN ReactorThread::Run(void* self) {
  ACE_Reactor* reactor = static_cast<ReactorThread*>(self)->reactor_;
  // A select reactor lets only its owner thread run the event loop, and the owner starts out as
  // the thread that built it.
  reactor->owner(ACE_Thread::self());
  reactor->run_reactor_event_loop();
  return 0;
}

bool ReactorThread::Start() {
  if (group_ != -1) return false;
  // Stop leaves the reactor's end flag set; unless it is cleared before the spawn, a restarted
  // loop would return at once.
  reactor_->reset_reactor_event_loop();
  group_ = ACE_Thread_Manager::instance()->spawn(Run, this, THR_NEW_LWP | THR_JOINABLE);
  return group_ != -1;
}

void ReactorThread::Stop() {
  // Makes a second Stop harmless, such as the destructor's after an explicit one.
  if (group_ == -1) return;
  reactor_->end_reactor_event_loop();
  ACE_Thread_Manager::instance()->wait_grp(group_);
  group_ = -1;
}

}  // namespace Vorn
