// Tests: audio devices that record what they are asked to do. While a Recorder lives the
// process runs on the "recording" backend, the headless backend whose audio devices play
// nothing and write one line per request ("open 2", "format 2 22050 16",
// "create 8000 1 8 4000", "play 4000", "play 4000 loop", "stop", "destroy"), in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::audio {

class Recorder {
 public:
  Recorder();   // starts the recording backend, with no lines yet
  ~Recorder();  // back to the headless backend
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  std::vector<std::string> lines() const;
  void clear();
  // The next open() of a recording device returns this result (then success again).
  void failNextOpen(int32_t result);
};

}  // namespace plat::audio
