// Test entry: every test process runs in a private temporary home, so no test
// ever touches the real home folder, configuration or runtime folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/uGuardian.h"
#include "support/TestEnv.h"

int main(int argc, char** argv) {
  // A program limit's guardian is the running program started again: in the
  // tests, the test program.
  if (argc >= 2 && std::string(argv[1]) == lentiva::GuardianArgument)
    return lentiva::RunGuardian(argc, argv);
  lentiva::test::IsolateEnvironment();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
