// Fuzz target: the connection's read path. The input is what the server sends: it is
// written into one end of a socket pair, the handler reads from the other end message by
// message (framing, unscrambling, unpacking) until the stream ends or a read fails, and
// the queued messages are then handed out by the dispatcher.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "client/cvn/net/OOLogic.h"
#include "client/cvn/net/PacketCipher.h"
#include "client/cvn/net/ReactorThread.h"
#include "client/cvn/net/Server_Handler.h"

namespace {

// Reads every message it is given, as a receiver of the game does.
class Reader : public Vorn::CmdDispatch {
 public:
  int OnCommand(uint16_t, ACE_Message_Block* block) override {
    volatile uint8_t sum = 0;
    for (const char* p = block->rd_ptr(); p < block->wr_ptr(); ++p) sum = sum + static_cast<uint8_t>(*p);
    return 0;
  }
};

// A socket pair can hold this much unread without blocking the writer.
constexpr size_t kMaxInput = 96 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  static std::unique_ptr<ACE_Reactor> reactor = Vorn::MakeClientReactor();
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
  int buffer = static_cast<int>(kMaxInput) * 2;
  ::setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  ::setsockopt(fds[0], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  size_t sent = 0;
  while (sent < size) {
    ssize_t n = ::send(fds[1], data + sent, size - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  ::shutdown(fds[1], SHUT_WR);

  GetPacketCipher().ClearKey();
  Vorn::OOLogic logic;
  Reader reader;
  for (uint16_t code : {uint16_t{13}, uint16_t{57}, uint16_t{59}, uint16_t{60}, uint16_t{61}, uint16_t{68}})
    logic.SetHandler(code, &reader);
  {
    Vorn::Server_Handler handler(&logic, reactor.get());
    handler.peer().set_handle(fds[0]);
    // Each call reads one message; a failed read (end of the stream included) ends it.
    for (int i = 0; i < 100000 && handler.handle_input(fds[0]) == 0; ++i) {
    }
    handler.peer().set_handle(ACE_INVALID_HANDLE);
  }
  logic.ProcessQueue();
  ::close(fds[0]);
  ::close(fds[1]);
  return 0;
}
