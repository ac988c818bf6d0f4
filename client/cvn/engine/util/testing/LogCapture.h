// Tests: the process-wide HTML log opened once, in a program folder of its own, for the
// whole test program (register LogFolder with ::testing::AddGlobalTestEnvironment), and
// LogCapture, which reads what was written to it since the capture was made.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/engine/util/testing/TempProgramDir.h"

class LogFolder : public ::testing::Environment {
 public:
  // Several test files of one program may each register one; the first set up holds.
  void SetUp() override {
    if (dir_) return;
    dir_ = std::make_unique<TempProgramDir>();
    owner_ = this;
    GetHtmlLog();
  }
  void TearDown() override {
    if (owner_ == this) dir_.reset();
  }
  static std::string Read() { return dir_ ? dir_->read("Log.htm") : std::string(); }

 private:
  static inline std::unique_ptr<TempProgramDir> dir_;
  static inline LogFolder* owner_ = nullptr;
};

class LogCapture {
 public:
  LogCapture() : start_(LogFolder::Read().size()) {}
  // The bytes added since the capture was made.
  std::string Added() const { return LogFolder::Read().substr(start_); }
  // The red (error) lines among them.
  int ErrorLines() const {
    const std::string added = Added();
    int n = 0;
    for (size_t at = added.find(kRed); at != std::string::npos; at = added.find(kRed, at + 1)) ++n;
    return n;
  }
  bool Contains(const std::string& text) const { return Added().find(text) != std::string::npos; }

 private:
  static constexpr const char* kRed = "color=\"#FF0000\"";
  size_t start_;
};
