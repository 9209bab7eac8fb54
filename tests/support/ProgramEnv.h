#pragma once
// Starting the built program as a user would, but in private folders: its
// settings and runtime folders point elsewhere, no display is passed on, and
// its settings file turns the automatic update check off so that no run
// waits for the network. Used by the end-to-end tests and the benchmarks.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace lentiva::test {

// The current environment without a display and with the two folders.
inline std::vector<std::string> ProgramEnvironment(const std::string& ConfigDir,
                                                   const std::string& RuntimeDir) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    if (v.rfind("XDG_CONFIG_HOME=", 0) == 0 || v.rfind("XDG_RUNTIME_DIR=", 0) == 0 ||
        v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0)
      continue;
    env.push_back(v);
  }
  env.push_back("XDG_CONFIG_HOME=" + ConfigDir);
  env.push_back("XDG_RUNTIME_DIR=" + RuntimeDir);
  return env;
}

// Writes the program's settings file below ConfigDir (ending in "/") with the
// update check off; returns the program's settings folder.
inline std::string WriteQuietSettings(const std::string& ConfigDir) {
  const std::string dir = ConfigDir + "Mirtola/Lentiva/";
  mkdir(ConfigDir.c_str(), 0700);
  mkdir((ConfigDir + "Mirtola").c_str(), 0700);
  mkdir(dir.c_str(), 0700);
  if (FILE* f = std::fopen((dir + "Lentiva.ini").c_str(), "wb")) {
    std::fputs("\xEF\xBB\xBF[Global Options]\r\nAutomaticallyCheckForUpdate=0\r\n", f);
    std::fclose(f);
  }
  return dir;
}

} // namespace lentiva::test
