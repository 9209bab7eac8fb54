// The processor list of "-CPUs=" and of the Processors dialog, read against
// a full and a sparse set of available processors: a list that is taken is
// ascending, without repeats and within the available ones, and its shortest
// form reads back to the same list; one that is refused says why and chooses
// nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/uAffinity.h"
#include "platform/uUnicode.h"

using namespace lentiva;

namespace {

void CheckProcessorList(const std::u16string& Text, const std::vector<int32_t>& Available) {
  std::vector<int32_t> cpus = {-1};
  std::u16string error = u"stale";
  const bool ok = ParseProcessorList(Text, Available, cpus, error);
  if (!ok) {
    if (!cpus.empty() || error.rfind(u"Processor list item ", 0) != 0) __builtin_trap();
    return;
  }
  if (!error.empty()) __builtin_trap();
  for (size_t i = 0; i < cpus.size(); ++i) {
    if (i > 0 && cpus[i] <= cpus[i - 1]) __builtin_trap();
    if (!std::binary_search(Available.begin(), Available.end(), cpus[i])) __builtin_trap();
  }
  std::vector<int32_t> again;
  if (!ParseProcessorList(ProcessorListText(cpus), Available, again, error) || again != cpus)
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const std::vector<int32_t> full = [] {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < 64; ++i) v.push_back(i);
    return v;
  }();
  static const std::vector<int32_t> sparse = {0, 1, 2, 3, 8, 9, 16, 31, 1023};
  const std::u16string text = FromUtf8(std::string_view(reinterpret_cast<const char*>(Data), Size));
  CheckProcessorList(text, full);
  CheckProcessorList(text, sparse);
  return 0;
}
