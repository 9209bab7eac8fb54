#pragma once
// The process-wide list of files watched for changes made by other programs.
// The user interface calls CheckWatchedFiles each time the application becomes
// active; each changed file's owner asks the user whether to reload it (its
// question), and the answers "Yes to All" and "No to All" hold for the rest
// of that check.
#include <cstdint>
#include <functional>
#include <string>

#include "util/uMessages.h"

namespace lentiva {

using TWatchFileChanged = void (*)(const std::u16string& FileName);
using TWatchFileChangedEx = std::function<void(const std::u16string& FileName)>;
struct TWatchedFile;
// Asks whether to reload the changed file; the answer is one of Yes, Yes to
// All, No, No to All (any other leaves the file unread and goes on).
using TWatchQuestion = std::function<TMessageButton(const TWatchedFile& Entry)>;

struct TWatchedFile {
  int64_t LastWriteTime = 0; // nanoseconds since 1970, zero when not known
  std::u16string FileName;
  bool Changed = false;
  TWatchFileChanged OnChange = nullptr;
  TWatchFileChangedEx OnChangeEx;
  // Without one, a change is reloaded without asking.
  TWatchQuestion Question;
};

// The file's last-write time in nanoseconds since 1970; 0 when it cannot be read.
int64_t FileLastWriteTime(const std::u16string& FileName);

// Watches FileName from its current last-write time (zero when it does not
// exist yet: it is then recorded silently at the first check).
void WatchAdd(const std::u16string& FileName, TWatchFileChangedEx Handler,
              TWatchQuestion Question = nullptr);
// Removes the first entry that denotes the same file.
void WatchRemove(const std::u16string& FileName);
int WatchCount();
// Empties the list (program end).
void WatchClear();

// One check per activation; an activation that arrives while a check runs
// (its question is open) makes it run once more afterwards, never nested.
void CheckWatchedFiles();

} // namespace lentiva
