// Test entry: every test process runs in a private temporary home, so no test
// ever touches the real home folder, configuration or runtime folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "framework/uMsg.h"
#include "platform/uGuardian.h"
#include "support/TestEnv.h"

namespace {

// The run's message history is the process's: each test starts with an empty
// one, whatever the tests before it (in any order) left there.
class TFreshMessages : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { lentiva::ClearMessageHistory(); }
};

} // namespace

int main(int argc, char** argv) {
  // A program limit's guardian is the running program started again: in the
  // tests, the test program.
  if (argc >= 2 && std::string(argv[1]) == lentiva::GuardianArgument)
    return lentiva::RunGuardian(argc, argv);
  lentiva::test::IsolateEnvironment();
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new TFreshMessages);
  return RUN_ALL_TESTS();
}
