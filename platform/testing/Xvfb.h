// Tests and benchmarks that need a real display: a virtual X server started on a free
// display number for the lifetime of the object, outside X tools run against it, and a
// window's pixels read back with "xwd". Only the display smoke tests use it; every other
// test runs headless.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/GfxTypes.h"

namespace plat::testing {

class Xvfb {
 public:
  // Starts Xvfb with one screen of that size and depth 24; error() says why it could not.
  explicit Xvfb(int width = 1280, int height = 1024);
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  bool ok() const { return !display_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& display() const { return display_; }  // ":N"
  // Makes this display the process's DISPLAY (and hides any Wayland display).
  void useForThisProcess() const;

  // Runs a program found on PATH against this display and waits for it; the exit status,
  // or -1 when it could not start or ran longer than 20 s. Its standard output goes to
  // `out` when given.
  int run(const std::vector<std::string>& argv, std::string* out = nullptr) const;

  // The pixels of an X window (0x00RRGGBB), read with "xwd"; nothing with `error` set when
  // the tool fails or its output is not the 24-bit true-colour image expected.
  std::optional<gfx::Image> capture(unsigned long window, std::string& error) const;

 private:
  int pid_ = -1;
  std::string display_;
  std::string error_;
};

}  // namespace plat::testing
