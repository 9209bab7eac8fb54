// Lentiva's program entry.
#include "app/uProgram.h"

int main(int argc, char** argv) {
  return lentiva::RunProgram(argc, argv);
}
