// Test entry: every test process runs in a private temporary home, so no test
// ever touches the real home folder, configuration or runtime folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/TestEnv.h"

int main(int argc, char** argv) {
  lentiva::test::IsolateEnvironment();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
