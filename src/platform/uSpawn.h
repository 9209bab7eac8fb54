#pragma once
// Starting a program the user named, without a shell: the first argument is
// the program (found along PATH unless it holds a "/"), the others are handed
// over as they are, so that no character of them is ever read as shell
// syntax.
//
// The program may be put into a control group before it runs a single
// instruction of its own: the child writes its own id to the group's
// cgroup.procs between fork and exec. Between those two only calls that are
// safe there are made (the parent is a threaded program); everything else
// (the path, the argument and environment arrays) is prepared before the fork.
// The child starts at the normal priority with the default signal handling,
// whatever this program runs at.
#include <sys/types.h>

#include <string>
#include <vector>

namespace lentiva {

// The program file Name stands for: Name itself when it holds a "/", else the
// first executable file of that name along Path (a PATH value; empty: the
// system's default). False with the reason when there is none.
bool ResolveProgram(const std::string& Name, const std::string& Path, std::string& File,
                    std::u16string& Error);

// Starts Args (Args[0] the program, resolved with ResolveProgram along the
// environment's PATH). ProcsFile, when not empty, is the cgroup.procs file of
// the group the program starts in. Returns the child's id; 0 with the reason
// when the program could not be started (the child has then been collected).
pid_t SpawnProgram(const std::vector<std::string>& Args, const std::string& ProcsFile,
                   std::u16string& Error);

} // namespace lentiva
