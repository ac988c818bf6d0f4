// Fuzz target: the input path of the server connection on any byte stream a server could
// send. The bytes go through a socket pair whose writing end is then shut, and the handler
// reads message after message as the reactor would call it, until the read fails.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/net/LogicBase.h"
#include "client/cvn/net/ReactorThread.h"
#include "client/cvn/net/Server_Handler.h"

namespace {
class Sink : public Vorn::LogicBase {
 public:
  int Receive(const ServerMessageHeader&, ACE_Message_Block* block) override {
    // The block must hold what its pointers say: touch every byte.
    volatile uint8_t sum = 0;
    for (const char* p = block->rd_ptr(); p != block->wr_ptr(); ++p) sum = sum + static_cast<uint8_t>(*p);
    block->release();
    return 0;
  }
  int OnConnectionClosed(const char16_t*) override { return 0; }
  int OnConnected() override { return 0; }
};
}  // namespace

// Failed reads write to the HTML log, a process-wide file made on first use. It is made and
// closed before the first input (a closed log writes nothing), so that its file is neither
// written thousands of times nor taken for memory an input leaked.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Vorn::GetHtmlLog().Close();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 60000) return 0;  // fits the socket pair's buffer, so the write never waits
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return 0;
  int buffer = 1 << 18;
  ::setsockopt(sv[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  ::setsockopt(sv[0], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  size_t done = 0;
  while (done < size) {
    ssize_t w = ::write(sv[1], data + done, size - done);
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
  ::shutdown(sv[1], SHUT_WR);

  auto reactor = Vorn::MakeClientReactor();
  Sink sink;
  {
    Vorn::Server_Handler handler(sink, reactor.get());
    handler.peer().set_handle(sv[0]);
    if (handler.open(nullptr) == 0) {
      for (int calls = 0; calls < 100000; ++calls)
        if (handler.handle_input(sv[0]) < 0) break;
      reactor->remove_handler(sv[0], ACE_Event_Handler::READ_MASK);
    }
  }
  ::close(sv[1]);
  return 0;
}
