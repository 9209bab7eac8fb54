#pragma once
// Which processors a thread may run on, and the usual processor-list syntax
// ("0,2-3", "0-7:2") that names them.
//
// Choosing processors is an addition of this program: without a list every
// thread keeps the processors the system gave the process.
#include <cstdint>
#include <string>
#include <vector>

#include <pthread.h>

namespace lentiva {

// The processors this process may use, ascending, as the system handed them
// out when the program started (a container or taskset may allow fewer than
// the machine has).
std::vector<int32_t> AvailableProcessors();

// The processors this process may use now: the main thread's mask, which
// the system keeps to processors that are online. A taskset on the process,
// a cpuset change or a processor going offline or online changes it while
// the program runs. Empty when it cannot be read.
std::vector<int32_t> ProcessProcessorsNow();

// Reads a processor list: items separated by commas, each a number, a range
// "A-B" (A <= B) or a range with a step "A-B:S"; blanks around items are
// allowed. Empty text gives an empty list (no choice). The result is
// ascending without repeats. False with Error saying what is wrong, at which
// item, when the text is not a list or names a processor that is not among
// Available.
bool ParseProcessorList(const std::u16string& Text, const std::vector<int32_t>& Available,
                        std::vector<int32_t>& CPUs, std::u16string& Error);

// The list in its shortest form ("0,2-3"); empty for an empty list.
std::u16string ProcessorListText(const std::vector<int32_t>& CPUs);

// Restricts Thread to CPUs (an empty list: back to every available
// processor). False with the system's reason when it refuses.
bool SetThreadAffinity(pthread_t Thread, const std::vector<int32_t>& CPUs, std::u16string& Error);
// The processors Thread may run on; empty when they cannot be read.
std::vector<int32_t> ThreadAffinity(pthread_t Thread);

} // namespace lentiva
