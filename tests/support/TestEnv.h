#pragma once
// Helpers shared by the tests.
#include <string>

namespace lentiva::test {

// Points HOME, XDG_* and TMPDIR at a fresh folder of this process, and the
// sound output at SDL's silent dummy driver.
void IsolateEnvironment();
// The process's private root folder (ends with "/").
const std::string& TestRoot();
// A new empty folder under the test root (ends with "/").
std::string MakeTempDir(const std::string& Hint = "t");
// Whole-file helpers for fixtures.
std::string ReadFileBytes(const std::string& Path);
void WriteFileBytes(const std::string& Path, const std::string& Bytes);

} // namespace lentiva::test
