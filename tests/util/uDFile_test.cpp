#include "util/uDFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/uUnicode.h"
#include "support/AnsweringDialog.h"
#include "support/TestEnv.h"
#include "util/uWatch.h"

namespace lentiva {
namespace {

// Writes a counter into its file on save and remembers reads.
class TCounterFile : public TDFile {
public:
  explicit TCounterFile(const std::u16string& Name) { Open(Name); }
  void RWAll(bool Save) override {
    if (Save)
      test::WriteFileBytes(ToUtf8(FileName()), std::to_string(++Saves));
    else
      ++Reads;
  }
  TMessageButton AskReload(const TWatchedFile& Entry) override {
    return Confirmation(Entry.FileName + u" changed", {mbYes, mbNo});
  }
  int Saves = 0, Reads = 0;
};

TEST(DFile, PeriodicSaveWatchesTheFileFromItsOwnWrite) {
  test::TAnsweringDialog dialog;
  dialog.Answer = mbYes;
  const std::u16string name = FromUtf8(test::MakeTempDir("dfile") + "a.ini");
  {
    TCounterFile file(name);
    EXPECT_EQ(file.SaveInterval(), 60000u);
    EXPECT_EQ(file.Reads, 1); // opening reads
    EXPECT_EQ(WatchCount(), 0);
    file.Timer().Tick();
    file.Timer().Tick();
    EXPECT_EQ(file.Saves, 2);
    EXPECT_EQ(WatchCount(), 1);
    CheckWatchedFiles();
    EXPECT_TRUE(dialog.Questions.empty());

    // Another program changes the file: asked, and Yes re-reads it.
    const timespec later[2] = {{2000000000, 0}, {2000000000, 0}};
    utimensat(AT_FDCWD, ToUtf8(name).c_str(), later, 0);
    CheckWatchedFiles();
    EXPECT_EQ(dialog.Questions.size(), 1u);
    EXPECT_EQ(file.Reads, 2);

    // Renamed: the old name's watch goes at the next save.
    file.SetFileName(name + u".new");
    EXPECT_EQ(file.Reads, 3);
    file.Timer().Tick();
    EXPECT_EQ(WatchCount(), 1);
  }
  EXPECT_EQ(WatchCount(), 0);
}

} // namespace
} // namespace lentiva
