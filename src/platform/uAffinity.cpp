/*
 * Reads and sets the processors that threads may run on, and converts processor lists between text
 * and ascending number lists. The process's mask at start is captured once, during static
 * initialisation. It serves as AvailableProcessors and as the mask that an empty list restores in
 * SetThreadAffinity. ParseProcessorList checks each named processor against an ascending list of
 * available ones. ProcessorListText writes lists back as runs, also inside the parser's error
 * texts.
 */
#include "platform/uAffinity.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sched.h>
#include <set>
#include <string>
#include <unistd.h>

#include "platform/uSystem.h"
#include "platform/uUnicode.h"

namespace lentiva {

namespace {

// Tests every slot below CPU_SETSIZE in order, so the result is ascending.
std::vector<int32_t> FromSet(const cpu_set_t& Set) {
  std::vector<int32_t> cpus;
  for (int32_t i = 0; i < CPU_SETSIZE; ++i)
    if (CPU_ISSET(i, &Set)) cpus.push_back(i);
  return cpus;
}

// Taken before any thread of the program changes its own mask.
const std::vector<int32_t>& StartProcessors() {
  // The lambda runs once; when the mask cannot be read, processor 0 alone is assumed.
  static const std::vector<int32_t> cpus = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return std::vector<int32_t>{0};
    return FromSet(set);
  }();
  return cpus;
}
// Initialising this at namespace scope takes the snapshot during static initialisation rather than
// at the first call.
[[maybe_unused]] const bool StartProcessorsTaken = !StartProcessors().empty();

std::u16string Num(int64_t Value) {
  return FromUtf8(std::to_string(Value));
}

// A decimal number at Pos (after blanks); -1 when there is none. Numbers
// beyond any processor's are capped so that they are reported, not wrapped.
int64_t ReadNumber(const std::u16string& Text, size_t& Pos) {
  while (Pos < Text.size() && Text[Pos] == u' ') ++Pos;
  if (Pos >= Text.size() || Text[Pos] < u'0' || Text[Pos] > u'9') return -1;
  int64_t value = 0;
  while (Pos < Text.size() && Text[Pos] >= u'0' && Text[Pos] <= u'9') {
    // The cap of 2^40 keeps value * 10 + 9 inside int64_t however many digits follow. For example
    // " 12 ," gives 12 and leaves Pos at the comma.
    value = std::min<int64_t>(value * 10 + (Text[Pos] - u'0'), int64_t(1) << 40);
    ++Pos;
  }
  while (Pos < Text.size() && Text[Pos] == u' ') ++Pos;
  return value;
}

} // namespace

std::vector<int32_t> AvailableProcessors() {
  return StartProcessors();
}

std::vector<int32_t> ProcessProcessorsNow() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The process's id names its main thread, whose mask no thread of the
  // program changes.
  if (sched_getaffinity(getpid(), sizeof set, &set) != 0) return {};
  return FromSet(set);
}

bool ParseProcessorList(const std::u16string& Text, const std::vector<int32_t>& Available,
                        std::vector<int32_t>& CPUs, std::u16string& Error) {
  CPUs.clear();
  Error.clear();
  // Empty text, or text of blanks only, is an empty list and no error.
  if (Text.find_first_not_of(u' ') == std::u16string::npos) return true;
  std::set<int32_t> chosen;
  size_t pos = 0;
  for (int item = 1;; ++item) {
    const size_t start = pos;
    // The message shows the item's text from its start to the next comma, cut to 40 characters,
    // with items counted from 1.
    const auto fail = [&](const std::u16string& Why) {
      size_t end = Text.find(u',', start);
      const std::u16string shown =
          Text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
      Error = u"Processor list item " + Num(item) + u" \"" + shown.substr(0, 40) + u"\": " + Why;
      CPUs.clear();
      return false;
    };
    const int64_t first = ReadNumber(Text, pos);
    if (first < 0) return fail(u"a processor number is expected");
    int64_t last = first, step = 1;
    if (pos < Text.size() && Text[pos] == u'-') {
      ++pos;
      last = ReadNumber(Text, pos);
      if (last < 0) return fail(u"the range needs a last processor number");
      if (last < first) return fail(u"the range runs backwards");
      if (pos < Text.size() && Text[pos] == u':') {
        ++pos;
        step = ReadNumber(Text, pos);
        if (step < 1) return fail(u"the step must be a number of at least 1");
      }
    }
    if (pos < Text.size() && Text[pos] != u',') return fail(u"a comma is expected after the item");
    // For example "0-6:3, 2" with processors 0 to 7 available adds 0, 3, 6 and then 2; the set
    // turns the result into 0,2,3,6. binary_search needs Available to be ascending.
    for (int64_t cpu = first; cpu <= last; cpu += step) {
      if (!std::binary_search(Available.begin(), Available.end(), cpu))
        return fail(u"processor " + Num(cpu) + u" does not exist or is not available (available: " +
                    ProcessorListText(Available) + u")");
      chosen.insert(int32_t(cpu));
    }
    // A trailing comma leads to one more item without a number, which fails.
    if (pos >= Text.size()) break;
    ++pos; // the comma
  }
  CPUs.assign(chosen.begin(), chosen.end());
  return true;
}

std::u16string ProcessorListText(const std::vector<int32_t>& CPUs) {
  std::u16string text;
  // Each pass takes one run of consecutive numbers: {0,2,3,5} gives "0,2-3,5". Runs are only found
  // in ascending input.
  for (size_t i = 0; i < CPUs.size();) {
    size_t j = i;
    while (j + 1 < CPUs.size() && CPUs[j + 1] == CPUs[j] + 1) ++j;
    if (!text.empty()) text += u',';
    text += Num(CPUs[i]);
    if (j > i) text += u"-" + Num(CPUs[j]);
    i = j + 1;
  }
  return text;
}

bool SetThreadAffinity(pthread_t Thread, const std::vector<int32_t>& CPUs, std::u16string& Error) {
  // An empty list restores the start-up mask; numbers outside 0..CPU_SETSIZE-1 are skipped.
  const std::vector<int32_t>& cpus = CPUs.empty() ? StartProcessors() : CPUs;
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int32_t cpu : cpus)
    if (cpu >= 0 && cpu < CPU_SETSIZE) CPU_SET(cpu, &set);
  // The call returns its error number rather than setting errno, so that number goes to
  // SystemErrorText.
  const int error = pthread_setaffinity_np(Thread, sizeof set, &set);
  if (error == 0) return true;
  Error = u"Cannot choose the processors " + ProcessorListText(cpus) + u": " +
          FromUtf8(SystemErrorText(error));
  return false;
}

std::vector<int32_t> ThreadAffinity(pthread_t Thread) {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (pthread_getaffinity_np(Thread, sizeof set, &set) != 0) return {};
  return FromSet(set);
}

} // namespace lentiva
