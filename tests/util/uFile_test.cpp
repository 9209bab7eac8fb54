/*
 * Exercises TFile, a buffered text file: mark detection, line reading in several charsets, writes
 * across the 128 KiB window, and protected rewrites. A protected rewrite goes through a
 * '~'-prefixed temporary file and replaces the target only at a successful close. Appends, misuse
 * warnings, write failures, sharing and range locks are also tested. Forked child processes check
 * a save that fails under a file size limit and one that is killed midway; in both cases the
 * target must keep its old content.
 */
#include "util/uFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/FilesTestEnv.h"

namespace lentiva {
namespace {

using test::ReadFileBytes;
using test::U16;
using test::WriteFileBytes;

// Fixture that gives each test its own temporary directory after TPathsTest's setup; file names
// are appended directly to Dir.
class FileTest : public test::TPathsTest {
protected:
  std::string Dir;
  void SetUp() override {
    TPathsTest::SetUp();
    Dir = test::MakeTempDir("file");
  }
  // Reads a whole file with Readln until it fails, using Default as the charset when the file has
  // no mark; both the open and the close are expected to succeed.
  std::vector<std::u16string> ReadLines(const std::string& Path, TFileCharset Default = fcAnsi) {
    TFile f;
    f.SetDefaultCharset(Default);
    EXPECT_TRUE(f.Open(U16(Path), fmReadOnly));
    std::vector<std::u16string> lines;
    std::u16string line;
    while (f.Readln(line)) lines.push_back(line);
    EXPECT_TRUE(f.Close());
    return lines;
  }
};

TEST_F(FileTest, DetectsByteOrderMarks) {
  struct Case {
    std::string Bytes;
    TFileCharset Charset;
    // Size is the file size after the mark: both FileSize and FilePos leave out any mark found, so
    // a lone two-byte mark gives 0.
    int64_t Size;
  } cases[] = {
      {"\xEF\xBB\xBFhi", fcUTF8, 2},
      {"hi", fcAnsi, 2}, // no mark: the default charset
      {"\xFF\xFE", fcUTF16LE, 0},
      // Table order: a UTF-32 LE mark is read as UTF-16 LE, FB EE 28 FF as BOCU-1.
      {std::string("\xFF\xFE\x00\x00", 4), fcUTF16LE, 2},
      {"\xFB\xEE\x28\xFF", fcBOCU1, 1},
      {"\x84\x31\x95\x33x", fcGB18030, 1},
  };
  // Each case rewrites the same file, and a fresh TFile detects its mark when it opens it.
  for (const auto& c : cases) {
    const std::string path = Dir + "bom";
    WriteFileBytes(path, c.Bytes);
    TFile f;
    ASSERT_TRUE(f.Open(U16(path), fmReadOnly));
    EXPECT_EQ(f.Charset(), c.Charset) << c.Bytes;
    EXPECT_EQ(f.FileSize(), c.Size) << c.Bytes;
    EXPECT_EQ(f.FilePos(), 0);
    f.Close();
  }
}

TEST_F(FileTest, LineEndsReadAlikeInEveryCharset) {
  // CR LF, LF alone, and a last line without a line end.
  const std::u16string text = u"first \u00e9\r\nsecond\n\u20ac third";
  for (TFileCharset cs : {fcAnsi, fcUTF8, fcUTF16LE}) {
    // The bytes begin with the charset's own mark so that the reader picks up the charset from it.
    std::string bytes(ByteOrderMarks[cs]);
    if (cs == fcUTF16LE) {
      // UTF-16 LE by hand: the low byte, then the high byte, of each code unit.
      for (char16_t c : text) bytes += {char(c & 0xFF), char(c >> 8)};
    } else {
      bytes += ToUtf8(text); // ANSI reads valid UTF-8 as UTF-8
    }
    WriteFileBytes(Dir + "lines", bytes);
    // Read with the ANSI default, so each case depends on the mark, or for ANSI on UTF-8
    // detection.
    EXPECT_EQ(ReadLines(Dir + "lines"),
              (std::vector<std::u16string>{u"first \u00e9", u"second", u"\u20ac third"}))
        << int(cs);
  }
  // Windows-1252 bytes that are not UTF-8.
  WriteFileBytes(Dir + "lines", "caf\xE9\r\n");
  // A lone E9 is not valid UTF-8, so ANSI reading takes it as Windows-1252 é.
  EXPECT_EQ(ReadLines(Dir + "lines"), std::vector<std::u16string>{u"caf\u00e9"});
}

TEST_F(FileTest, WrittenLinesReadBackAcrossTheBufferWindow) {
  // Lines long enough to cross several 128 KiB windows.
  std::vector<std::u16string> lines;
  // Each line adds up to 199 ü, two bytes each in UTF-8, so the lines together run to hundreds of
  // KB and some are split at window edges both when written and when read.
  for (int i = 0; i < 3000; ++i)
    lines.push_back(u"line " + U16(std::to_string(i)) + u" " +
                    std::u16string(size_t(i % 200), u'\u00fc'));
  for (TFileCharset cs : {fcAnsi, fcUTF8, fcUTF16LE}) {
    TFile f;
    f.SetCharset(cs);
    ASSERT_TRUE(f.Open(U16(Dir + "big"), fmRewrite));
    for (const auto& l : lines) ASSERT_TRUE(f.Writeln(l));
    ASSERT_TRUE(f.Close());
    // Close must have put the charset's mark first; reading back then takes the charset from it.
    EXPECT_EQ(ReadFileBytes(Dir + "big").substr(0, ByteOrderMarks[cs].size()), ByteOrderMarks[cs]);
    EXPECT_EQ(ReadLines(Dir + "big"), lines) << int(cs);
  }
}

TEST_F(FileTest, ProtectedRewriteReplacesTargetOnlyAtClose) {
  const std::string target = Dir + "data.txt", temp = Dir + "~data.txt";
  WriteFileBytes(target, "old");
  chmod(target.c_str(), 0640);
  TFile f;
  ASSERT_TRUE(f.Open(U16(target), fmRewrite));
  // A protected rewrite writes to the target's name with '~' in front, in the same directory.
  EXPECT_EQ(test::U8(f.TempFileName()), temp);
  ASSERT_TRUE(f.Write(u"new"));
  ASSERT_TRUE(f.FlushFileBuffers());
  // Even after a flush only the temporary file holds the new text; the target still reads 'old'.
  EXPECT_EQ(ReadFileBytes(target), "old");
  // With the second argument false the close completes the save: the temporary file replaces the
  // target and is gone afterwards.
  ASSERT_TRUE(f.Close(true, false));
  // No charset was set, so the content is written as UTF-8 with its mark.
  EXPECT_EQ(ReadFileBytes(target), "\xEF\xBB\xBFnew");
  EXPECT_NE(access(temp.c_str(), F_OK), 0);
  struct stat st;
  stat(target.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u); // permissions kept

  // Forced: the target stays as it was, the temporary copy where it is.
  ASSERT_TRUE(f.Open(U16(target), fmRewrite));
  f.Write(u"lost");
  // Close(true, true) still reports success, but keeps the old target and leaves the temporary
  // copy holding the lost text.
  EXPECT_TRUE(f.Close(true, true));
  EXPECT_EQ(ReadFileBytes(target), "\xEF\xBB\xBFnew");
  EXPECT_EQ(ReadFileBytes(temp), "\xEF\xBB\xBFlost");
}

TEST_F(FileTest, ProtectedSaveFollowsALink) {
  const std::string real = Dir + "real.txt", link = Dir + "link.txt";
  WriteFileBytes(real, "old");
  // The target is a symbolic link; the protected save must replace the file it points to, not the
  // link.
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  TFile f;
  f.SetCharset(fcAnsi);
  ASSERT_TRUE(f.Open(U16(link), fmRewrite));
  f.Write(u"new");
  ASSERT_TRUE(f.Close());
  struct stat st;
  // lstat looks at the link itself, which must still be a link after the save.
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadFileBytes(real), "new");
}

TEST_F(FileTest, ReadAndWriteKeepsBytesAroundAChange) {
  const std::string path = Dir + "rw";
  std::string content(200000, 'a');
  for (size_t i = 0; i < content.size(); ++i) content[i] = char('a' + i % 26);
  WriteFileBytes(path, content);
  TFile f;
  // With no mark, positions are plain byte offsets. The first change sits just under the
  // 131072-byte window size, and the seek back to 10 then needs a different part of the file;
  // every other byte must survive.
  ASSERT_TRUE(f.Open(U16(path), fmReadAndWrite, FILE_FLAG_SEQUENTIAL_SCAN | NoByteOrderMark));
  ASSERT_TRUE(f.Seek(131000));
  ASSERT_TRUE(f.WriteNoConversion("XYZ"));
  ASSERT_TRUE(f.Seek(10));
  ASSERT_TRUE(f.WriteNoConversion("Q"));
  ASSERT_TRUE(f.Close());
  content.replace(131000, 3, "XYZ");
  content[10] = 'Q';
  EXPECT_EQ(ReadFileBytes(path), content);
}

TEST_F(FileTest, AppendWritesTheMarkOnlyToAnEmptyFile) {
  const std::string path = Dir + "app";
  // The first append finds an empty file and writes the UTF-8 mark; the second finds content and
  // adds none. Writeln ends each line with CR LF.
  WriteFileBytes(path, "");
  for (const char16_t* line : {u"one", u"two"}) {
    TFile f;
    ASSERT_TRUE(f.Open(U16(path), fmAppend));
    ASSERT_TRUE(f.Writeln(line));
    ASSERT_TRUE(f.Close());
  }
  EXPECT_EQ(ReadFileBytes(path), "\xEF\xBB\xBFone\r\ntwo\r\n");
}

TEST_F(FileTest, MisuseIsReportedAndSurvived) {
  test::TLogCapture log;
  const std::string a = Dir + "a", b = Dir + "b";
  TFile f;
  ASSERT_TRUE(f.Open(U16(a), fmRewrite));
  ASSERT_TRUE(f.Open(U16(b), fmRewrite)); // closes a first
  // The warning names the newly opened file b, not the one being closed.
  EXPECT_TRUE(log.Has(u"Forcing close file '" + U16(b) + u"'.", mlWarning));
  EXPECT_TRUE(f.Close());
  // A second Close fails and warns instead of acting on a closed file.
  EXPECT_FALSE(f.Close());
  EXPECT_TRUE(log.Has(u"Cannot again close file", mlWarning));
  // fcUTF16BE can be opened for writing, but Write then refuses with a warning.
  f.SetCharset(fcUTF16BE);
  ASSERT_TRUE(f.Open(U16(a), fmRewrite));
  EXPECT_FALSE(f.Write(u"x"));
  EXPECT_TRUE(log.Has(u"Unsupported charset in file", mlWarning));
  f.Close();
  {
    // A TFile destroyed while still open closes itself and warns.
    TFile open;
    open.Open(U16(b), fmAppend);
  }
  EXPECT_TRUE(log.Has(u"Forcing close of file", mlWarning));
}

TEST_F(FileTest, FillWriteWritesInWindowSizedPieces) {
  TFile f;
  ASSERT_TRUE(f.Open(U16(Dir + "zeros"), fmRewrite, FILE_FLAG_SEQUENTIAL_SCAN | NoByteOrderMark));
  // FileStatistics is global, so only the change around FillWrite is measured.
  const uint32_t writes = FileStatistics.WriteCount;
  const int64_t bytes = FileStatistics.WriteBytes;
  ASSERT_TRUE(f.FillWrite(300000));
  EXPECT_EQ(FileStatistics.WriteCount - writes, 3u); // 131072 + 131072 + 37856
  EXPECT_EQ(FileStatistics.WriteBytes - bytes, 300000);
  // Zero bytes succeeds and writes nothing.
  EXPECT_TRUE(f.FillWrite(0));
  ASSERT_TRUE(f.Close());
  EXPECT_EQ(ReadFileBytes(Dir + "zeros"), std::string(300000, '\0'));
}

TEST_F(FileTest, SecondWriterIsRefusedReadersAreNot) {
  const std::string path = Dir + "shared";
  TFile writer, second, reader;
  // Protection is off for both, so each opens the file itself.
  writer.SetProtection(false);
  second.SetProtection(false);
  ASSERT_TRUE(writer.Open(U16(path), fmAppend));
  // A second writer is refused with an error message, while a read-only open still succeeds.
  EXPECT_FALSE(second.Open(U16(path), fmAppend));
  EXPECT_TRUE(MessageShown(u"in use by another program", mlError));
  EXPECT_TRUE(reader.Open(U16(path), fmReadOnly));
}

TEST_F(FileTest, FailedWriteIsAFailure) {
  TFile f;
  f.SetProtection(false);
  // /dev/full can be opened, but every write to it fails with 'No space left on device'.
  ASSERT_TRUE(f.Open(u"/dev/full", fmReadAndWrite, NoByteOrderMark));
  // BlockWrite writes at once and so fails here, while WriteNoConversion only fills the buffer.
  EXPECT_FALSE(f.BlockWrite("abc", 3));
  EXPECT_TRUE(f.WriteNoConversion("abc")); // buffered...
  EXPECT_FALSE(f.Close(false));            // ...and lost at close
  EXPECT_TRUE(MessageShown(u"No space left on device", mlError));
}

// Runs Body in a child process and returns its exit status.
template <class F> int InChild(F Body) {
  // The child runs Body and leaves with _exit, skipping the exit handlers of the test program; the
  // parent waits and returns the raw status for WIFEXITED and WEXITSTATUS.
  const pid_t pid = fork();
  if (pid == 0) _exit(Body());
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST_F(FileTest, FailedProtectedSaveLeavesTheTarget) {
  const std::string target = Dir + "keep.txt";
  WriteFileBytes(target, "precious");
  const int status = InChild([&] {
    // SIGXFSZ is ignored so that writing past the limit fails with an error instead of killing the
    // child.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, 1000}; // writes beyond 1000 bytes fail
    setrlimit(RLIMIT_FSIZE, &limit);
    TFile f;
    // Exit codes: 2 for a failed open, 1 when Close wrongly succeeds, 0 when it reports the
    // failure.
    if (!f.Open(U16(target), fmRewrite)) return 2;
    f.Write(std::u16string(5000, u'x'));
    return f.Close() ? 1 : 0;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0); // Close reported the failure
  EXPECT_EQ(ReadFileBytes(target), "precious");
  // The failed save also removes its temporary copy.
  EXPECT_NE(access((Dir + "~keep.txt").c_str(), F_OK), 0);
}

TEST_F(FileTest, KilledSaveLeavesTheOldFile) {
  const std::string target = Dir + "settings.ini", temp = Dir + "~settings.ini";
  const std::string old = "[Options]\r\nkept=1\r\n";
  WriteFileBytes(target, old);
  const pid_t pid = fork();
  if (pid == 0) {
    TFile f;
    f.SetCharset(fcAnsi);
    if (!f.Open(U16(target), fmRewrite)) _exit(2);
    // The child never stops by itself; only the kill below ends it.
    for (;;) { // slowly, through the file's own writes
      f.BlockWrite("new line\r\n", 10);
      usleep(1000);
    }
  }
  // Kill it once the new content has begun to appear.
  for (int i = 0; i < 20000; ++i) {
    struct stat st;
    if (stat(temp.c_str(), &st) == 0 && st.st_size >= 100) break;
    usleep(1000);
  }
  EXPECT_GE(ReadFileBytes(temp).size(), 100u);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  // Killed before any close, the child never replaced the target.
  EXPECT_EQ(ReadFileBytes(target), old);

  // The next save replaces the leftover copy and lands whole.
  TFile f;
  f.SetCharset(fcAnsi);
  // The copy left by the killed child must not stop a new protected open.
  ASSERT_TRUE(f.Open(U16(target), fmRewrite));
  f.Write(u"fresh");
  ASSERT_TRUE(f.Close());
  EXPECT_EQ(ReadFileBytes(target), "fresh");
}

TEST_F(FileTest, RangeLocksConflictBetweenOpens) {
  const std::string path = Dir + "locked";
  WriteFileBytes(path, std::string(100, 'x'));
  TFile writer, reader;
  writer.SetProtection(false);
  // Two opens of the same file in one process still conflict on locked ranges.
  ASSERT_TRUE(writer.Open(U16(path), fmReadAndWrite, NoByteOrderMark));
  ASSERT_TRUE(reader.Open(U16(path), fmReadOnly, NoByteOrderMark));
  ASSERT_TRUE(writer.Lock(0, 10));
  // Bytes 5 to 14 overlap the writer's 0 to 9, so this lock fails.
  EXPECT_FALSE(reader.Lock(5, 10)); // no answer to the retry question
  EXPECT_TRUE(reader.Lock(10, 10)); // outside the range
  ASSERT_TRUE(writer.UnLock(0, 10));
  // After the unlock, the same range is free for the reader.
  EXPECT_TRUE(reader.Lock(5, 10));
}

} // namespace
} // namespace lentiva
