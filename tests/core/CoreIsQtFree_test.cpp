// The core library must build and run without Qt: no core source or header
// may include a Qt header.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

TEST(CoreIsQtFree, NoCoreFileIncludesQt) {
  std::ifstream list(LENTIVA_CORE_FILES_LIST);
  ASSERT_TRUE(list.good()) << "missing " << LENTIVA_CORE_FILES_LIST;
  const std::regex qtInclude(R"(^\s*#\s*include\s*[<"](Q[A-Za-z]+|Qt[A-Za-z]*/)[^>"]*[>"])");
  std::string file;
  int scanned = 0;
  while (std::getline(list, file)) {
    if (file.empty()) continue;
    std::ifstream src(file);
    ASSERT_TRUE(src.good()) << file;
    std::string line;
    int n = 0;
    while (std::getline(src, line)) {
      ++n;
      EXPECT_FALSE(std::regex_search(line, qtInclude)) << file << ":" << n << ": " << line;
    }
    ++scanned;
  }
  EXPECT_GT(scanned, 0);
}
