/*
 * Gives each test process one private temporary root, made on first use, with HOME, the XDG
 * folders and TMPDIR pointed inside it, and hands out new empty folders below its tmp folder.
 * IsolateEnvironment does its work only once per process, because Root stays set afterwards;
 * TestRoot and MakeTempDir call it, so they work even before main does.
 */
#include "support/TestEnv.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace lentiva::test {

namespace {
// Empty until the first IsolateEnvironment; from then on it always ends with "/".
std::string Root;

void MakeDir(const std::string& P) {
  // An existing folder counts as success, so shared parents and repeated calls are harmless.
  if (mkdir(P.c_str(), 0700) != 0 && errno != EEXIST)
    throw std::runtime_error("cannot create " + P);
}
} // namespace

void IsolateEnvironment() {
  if (!Root.empty()) return;
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/lentiva-test-XXXXXX";
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  Root = tmpl + "/";
  // Each test process cleans its own folder; set LENTIVA_KEEP_TEST_FILES to look at them.
  if (!std::getenv("LENTIVA_KEEP_TEST_FILES"))
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(Root, ec);
    });
  const char* names[][2] = {{"HOME", "home/"},
                            {"XDG_CONFIG_HOME", "home/.config/"},
                            {"XDG_DATA_HOME", "home/.local/share/"},
                            {"XDG_CACHE_HOME", "home/.cache/"},
                            {"XDG_RUNTIME_DIR", "run/"},
                            {"TMPDIR", "tmp/"}};
  for (auto& n : names) {
    const std::string p = Root + n[1];
    std::string acc;
    for (size_t i = 0; i < p.size(); ++i) {
      acc += p[i];
      // Creates each folder below Root in turn, e.g. "home/", then "home/.config/"; Root itself
      // already exists from mkdtemp.
      if (p[i] == '/' && acc.size() > Root.size()) MakeDir(acc);
    }
    setenv(n[0], p.c_str(), 1);
  }
  // Sounds the tests cause go nowhere; the sound tests choose SDL's disk driver.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

const std::string& TestRoot() {
  IsolateEnvironment();
  return Root;
}

std::string MakeTempDir(const std::string& Hint) {
  static std::atomic<int> counter{0};
  // The process id and the counter keep names apart across parallel processes and calls, e.g.
  // "prog4211_0/", then "prog4211_1/".
  const std::string p =
      TestRoot() + "tmp/" + Hint + std::to_string(getpid()) + "_" + std::to_string(counter++) + "/";
  MakeDir(p);
  return p;
}

std::string ReadFileBytes(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void WriteFileBytes(const std::string& Path, const std::string& Bytes) {
  std::ofstream f(Path, std::ios::binary | std::ios::trunc);
  f.write(Bytes.data(), std::streamsize(Bytes.size()));
}

} // namespace lentiva::test
