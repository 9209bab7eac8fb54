#pragma once
// Process priority classes and the burn threads' lowered priority.
//
// Linux has no process-wide priority class: the class is applied to every
// thread of the process. Normal is nice 0, High nice -10 and Real Time the
// round-robin real-time policy. Each thread keeps its offset from the main
// thread, so a thread one step below normal stays one step below in every
// class (one nice step higher, or one real-time priority lower).
//
// Where the scheduler groups processes by session (autogroup), nice orders
// threads only within their session's group, and programs of other
// sessions would share each processor with the whole program group against
// group whatever its class. So High and Real Time also give the session's
// group the nice of High; Normal gives it back what it had, as does the
// program's normal end.
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace lentiva {

enum TPriorityClass : uint8_t { pcNormal, pcHigh, pcRealTime };
constexpr int PriorityClassCount = 3;
extern const char16_t* const PriorityClassNames[PriorityClassCount];

// Applies Class to every thread of the process. When the system refuses (no
// permission) nothing is changed, the result is false and Error says why.
bool SetProcessPriorityClass(TPriorityClass Class, std::u16string& Error);

// The class the main thread runs at.
TPriorityClass GetProcessPriorityClass();

// What one thread runs at: its scheduling policy, real-time priority and nice.
struct TThreadPriority {
  pid_t Tid = 0;
  int Policy = 0;
  int RealTime = 0;
  int Nice = 0;
};
// Every thread of the process as it runs now, the main thread first.
std::vector<TThreadPriority> ReadProcessPriorities();
// Puts every thread of Saved back as it was (a thread that has ended needs
// nothing); a thread started since gets the class of the restored main
// thread with its own offset from it. False when the system refuses, with
// Error saying why.
bool RestoreProcessPriorities(const std::vector<TThreadPriority>& Saved, std::u16string& Error);

// Puts the calling thread one step below the main thread's priority. Lowering
// one's own priority is never refused; false only when the system fails.
bool SetThreadPriorityLower();

// The nice value of a thread one step below the main thread now, as
// SetThreadPriorityLower gives it (under the real-time class that step is a
// real-time priority, and this is the main thread's nice plus one all the
// same).
int LowerThreadNice();

} // namespace lentiva
