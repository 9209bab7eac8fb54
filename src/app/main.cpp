// Lentiva's program entry. The main window arrives with the user interface;
// until then the program describes itself and what it can already do.
#include <cstdio>

#include "framework/uProjectInfo.h"
#include "platform/uUnicode.h"

using namespace lentiva;

int main() {
  std::printf("%s %s\n", ToUtf8(GetProjectInfo(piProductName)).c_str(),
              ToUtf8(GetProjectInfo(piFileVersion)).c_str());
  std::printf("%s\n", ToUtf8(GetProjectInfo(piFileDescription)).c_str());
  std::printf("The main window is not built yet; run `make test` for the engine's tests.\n");
  return 0;
}
