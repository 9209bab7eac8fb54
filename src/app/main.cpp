// Lentiva's program entry.
#include <cstring>

#include "app/uProgram.h"
#include "platform/uGuardian.h"

int main(int argc, char** argv) {
  // The guardian of a program limit is this file started again; it needs
  // nothing of the program but the platform.
  if (argc >= 2 && std::strcmp(argv[1], lentiva::GuardianArgument) == 0)
    return lentiva::RunGuardian(argc, argv);
  return lentiva::RunProgram(argc, argv);
}
