/*
 * Keeps the watched files in a function-local static list and, at each check, compares each
 * entry's recorded last-write time with the file's current one. A pass walks the list by index;
 * for a changed file AskAndReload asks the entry's question and calls its handlers, and No to All
 * ends the pass. CheckWatchedFiles counts requests, so one arriving during a pass leads to one
 * more pass afterwards instead of a nested one.
 */
#include "util/uWatch.h"

#include <exception>
#include <sys/stat.h>
#include <vector>

#include "platform/uUnicode.h"
#include "util/uFileSystem.h"
#include "util/uMessages.h"

namespace lentiva {

namespace {

std::vector<TWatchedFile>& WatchedFiles() {
  static std::vector<TWatchedFile> list;
  return list;
}

// Activations waiting for a check, at most 2: the running one and one more.
int PendingChecks = 0;

// The question for one changed file; false ends the pass.
bool AskAndReload(size_t Index, bool& YesToAll) {
  // A copy, because the question and handlers may add or remove entries and so move the list's
  // storage.
  const TWatchedFile entry = WatchedFiles()[Index];
  if (!YesToAll) {
    // No question counts as Yes; No or any other answer skips this file and the pass goes on.
    const TMessageButton answer = entry.Question ? entry.Question(entry) : mbYes;
    if (answer == mbNoToAll) return false;
    if (answer == mbYesToAll)
      YesToAll = true;
    else if (answer != mbYes)
      return true;
  }
  try {
    if (entry.OnChange) entry.OnChange(entry.FileName);
    if (entry.OnChangeEx) entry.OnChangeEx(entry.FileName);
  } catch (const std::exception& e) {
    ErrorMsg(FromUtf8(e.what()));
  }
  return true;
}

void CheckPass() {
  bool yesToAll = false;
  // By index: a reload may add or remove entries.
  for (size_t i = 0; i < WatchedFiles().size(); ++i) {
    const int64_t time = FileLastWriteTime(WatchedFiles()[i].FileName);
    // An unreadable file keeps its recorded time and is compared again at the next pass.
    if (time == 0) continue;
    TWatchedFile& entry = WatchedFiles()[i];
    const int64_t recorded = entry.LastWriteTime;
    entry.LastWriteTime = time;
    // A recorded zero means the file was missing when added: its first time is taken without
    // asking.
    if (recorded == 0 || recorded == time) continue;
    entry.Changed = true;
    if (!AskAndReload(i, yesToAll)) return;
  }
}

} // namespace

int64_t FileLastWriteTime(const std::u16string& FileName) {
  struct stat st;
  if (stat(ToUtf8(FileName).c_str(), &st) != 0) return 0;
  // Example: 5 s and 250 ns give 5000000250.
  return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

void WatchAdd(const std::u16string& FileName, TWatchFileChangedEx Handler,
              TWatchQuestion Question) {
  TWatchedFile entry;
  entry.FileName = FileName;
  entry.OnChangeEx = std::move(Handler);
  entry.Question = std::move(Question);
  entry.LastWriteTime = FileLastWriteTime(FileName);
  WatchedFiles().push_back(std::move(entry));
}

void WatchRemove(const std::u16string& FileName) {
  auto& list = WatchedFiles();
  for (auto it = list.begin(); it != list.end(); ++it)
    if (SameFileName(it->FileName, FileName)) {
      list.erase(it);
      return;
    }
}

int WatchCount() {
  return int(WatchedFiles().size());
}

void WatchClear() {
  WatchedFiles().clear();
}

void CheckWatchedFiles() {
  // The first call raises 0 to 1 and runs; calls during that pass raise it to 2 at most and
  // return; the loop then runs one more pass.
  if (PendingChecks < 2) ++PendingChecks;
  if (PendingChecks != 1) return;
  while (PendingChecks > 0) {
    CheckPass();
    --PendingChecks;
  }
}

} // namespace lentiva
