// A virtual X server for the display smoke tests, outside X tools, and xwd captures.
#include "platform/testing/Xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace plat::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Reads what `fd` gives until it closes or the deadline passes.
std::string readUntilClosed(int fd, Clock::time_point deadline, bool stopAtNewline) {
  std::string text;
  char buf[4096];
  while (Clock::now() < deadline) {
    // Worked out again on each round, so many small reads together still keep to the one deadline.
    int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    pollfd p{fd, POLLIN, 0};
    // The deadline can pass after the loop's test, and a negative timeout would make poll wait for
    // ever; hence at least 1 ms. A timeout or an interrupting signal goes back to the deadline
    // test.
    if (::poll(&p, 1, std::max(left, 1)) <= 0) continue;
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, size_t(n));
    // A running server keeps its end of the pipe open, so waiting for it to close would use up the
    // whole deadline.
    if (stopAtNewline && text.find('\n') != std::string::npos) break;
  }
  return text;
}

// Each byte goes through uint8_t first, since a signed char of 0x80 or more would spread its sign
// over the higher bits. The caller ensures that at + 3 is within b.
uint32_t bigEndian32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
         uint32_t(uint8_t(b[at + 2])) << 8 | uint32_t(uint8_t(b[at + 3]));
}

}  // namespace

// display_ is set only as the last step, after the server has reported its number, so ok() stays
// false on every early return.
Xvfb::Xvfb(int width, int height) {
  int fds[2];
  if (::pipe(fds) != 0) {
    error_ = "cannot make a pipe for Xvfb";
    return;
  }
  std::string log = "/tmp/cvn-xvfb-" + std::to_string(::getpid()) + ".log";
  // The child inherits the write end across exec under the same number, so the number can be
  // passed as text.
  std::string fd = std::to_string(fds[1]);
  std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(fds[0]);
    int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The server's messages go to the log so that a failed start can quote them.
    if (err >= 0) ::dup2(err, 2);
    // -displayfd: the server takes the first free display number and writes it to the pipe.
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  if (pid_ < 0) {
    ::close(fds[0]);
    error_ = "cannot start a process for Xvfb";
    return;
  }
  // The parent has closed its own write end, so a child that dies or fails to exec closes the last
  // one and this returns at once instead of after 20 s.
  std::string number = readUntilClosed(fds[0], Clock::now() + std::chrono::seconds(20), true);
  ::close(fds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
  // Output "7" and a newline is trimmed to "7" and becomes display ":7". An empty text means that
  // the child ended or the time ran out.
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
    std::ifstream in(log);
    std::string why((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    error_ = "Xvfb did not start (is the package xvfb installed? scripts/setup installs it); its messages: " +
             (why.empty() ? std::string("none") : why);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    // Tells the destructor that there is no process left to end.
    pid_ = -1;
    return;
  }
  ::unlink(log.c_str());
  display_ = ":" + number;
}

Xvfb::~Xvfb() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  // Allows 200 x 10 ms = 2 s for an orderly exit before SIGKILL. The waitpid calls also reap the
  // child, so no zombie remains.
  for (int i = 0; i < 200; ++i) {
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    ::usleep(10000);
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

void Xvfb::useForThisProcess() const {
  ::setenv("DISPLAY", display_.c_str(), 1);
  ::unsetenv("WAYLAND_DISPLAY");
  // A virtual display comes without a sound card: SDL's silent driver keeps the sound
  // device's error box (a modal dialog nobody answers) out of display tests.
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
}

int Xvfb::run(const std::vector<std::string>& argv, std::string* out) const {
  int fds[2];
  if (argv.empty() || ::pipe(fds) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::dup2(fds[1], 1);
    ::setenv("DISPLAY", display_.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    // execvp wants a null-terminated array of pointers; these point into argv's strings, which
    // live on in the child until exec replaces it.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    return -1;
  }
  // One deadline covers both reading and waiting, so the two together are limited to 20 s.
  auto deadline = Clock::now() + std::chrono::seconds(20);
  // Reading comes before waiting: a program with more output than the pipe holds would block and
  // never exit if nobody read.
  std::string text = readUntilClosed(fds[0], deadline, false);
  ::close(fds[0]);
  if (out) *out = std::move(text);
  int status = 0;
  // A program can close its output and keep running, so the end of the text does not yet mean that
  // it has exited.
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      return -1;
    }
    ::usleep(5000);
  }
  // A program ended by a signal has no exit status and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::optional<gfx::Image> Xvfb::capture(unsigned long window, std::string& error) const {
  std::string bytes;
  int status = run({"xwd", "-silent", "-id", std::to_string(window)}, &bytes);
  if (status != 0) {
    error = "xwd failed with status " + std::to_string(status) + " (x11-apps installs it)";
    return std::nullopt;
  }
  // The dump's header: 25 big-endian words, then the window name, the colour map and the
  // pixel rows.
  if (bytes.size() < 100) {
    error = "xwd wrote only " + std::to_string(bytes.size()) + " bytes";
    return std::nullopt;
  }
  // Word i starts at byte 4 * i. The size check above covers words 0 to 24, and the highest one
  // used is 19.
  auto word = [&](int i) { return bigEndian32(bytes, size_t(i) * 4); };
  uint32_t headerSize = word(0), format = word(2), width = word(4), height = word(5), byteOrder = word(7),
           bitsPerPixel = word(11), bytesPerLine = word(12), colours = word(19);
  // Each colour map entry takes 12 bytes: a 104-byte header with 256 colours puts the pixels at
  // 104 + 3072 = 3176.
  size_t pixelsAt = size_t(headerSize) + size_t(colours) * 12;
  if (format != 2 || bitsPerPixel != 32 || bytesPerLine < width * 4 ||
      pixelsAt + size_t(bytesPerLine) * height > bytes.size()) {
    error = "xwd's image is not the 32-bit pixel image expected";
    return std::nullopt;
  }
  gfx::Image img;
  img.width = width;
  img.height = height;
  img.pixels.resize(size_t(width) * height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      // Rows are bytesPerLine apart, which may be more than width * 4 when they are padded.
      const auto* p =
          reinterpret_cast<const uint8_t*>(bytes.data()) + pixelsAt + size_t(y) * bytesPerLine + x * 4;
      // With byteOrder 0 the lowest byte comes first: 33 22 11 00 reads as 0x00112233. The mask
      // below then clears the top byte, which holds no colour.
      uint32_t v = byteOrder == 0
                       ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
                       : uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
      img.pixels[size_t(y) * width + x] = v & 0x00FFFFFFu;
    }
  return img;
}

}  // namespace plat::testing
