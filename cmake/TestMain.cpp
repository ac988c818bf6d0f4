// The main of every unit-test program: GoogleTest's, and a check that fails a test for
// every message box it caused and did not take (plat::takeMessageBoxes): a box a test
// did not expect is a fault, often a programmer-error "BUG" box. The program's end
// (plat::exitProcess) throws for the whole run, so code that ends the process fails the
// test that reached it instead of ending the test program, perhaps with status 0.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Process.h"
#include "platform/core/Utf.h"
#include "platform/shell/Shell.h"

namespace {

class UntakenMessageBoxes : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { plat::clearMessageBoxes(); }
  void OnTestEnd(const ::testing::TestInfo&) override {
    for (const auto& box : plat::takeMessageBoxes())
      ADD_FAILURE() << "message box the test did not take: caption \"" << plat::utf16ToUtf8(box.caption)
                    << "\", text \"" << plat::utf16ToUtf8(box.text) << '"';
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  plat::ExitTrap exitFailsTheTest;
  // Appended after the printer, so its end-of-test check runs before the result is printed.
  ::testing::UnitTest::GetInstance()->listeners().Append(new UntakenMessageBoxes);
  return RUN_ALL_TESTS();
}
