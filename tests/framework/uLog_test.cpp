/*
 * Checks the log writer TLog and the global helpers around it. These cover the file layout
 * (byte-order mark, header, tab-separated lines with timestamps and CR LF ends), escaping, level
 * parsing, rotation by size and day, fallback names for locked files, a single report for an
 * unusable file, and migration of an older log that sits beside the program. The remaining cases
 * are thread safety (including swapping the global log while a worker writes), collapsing repeated
 * lines and cutting overlong messages. Tests either build a TLog on a temporary file or go through
 * InitLog and DoneLog, which use Folders.LogFileName and UtilPorts.AppLog; Lines then reads the
 * result back.
 */
#include "framework/uLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <functional>
#include <regex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "expr/uOutputFormat.h"
#include "framework/uProjectInfo.h"
#include "support/FilesTestEnv.h"
#include "support/Privileges.h"
#include "util/uDateTime.h"

namespace lentiva {
namespace {
using namespace std::string_literals;

using test::ReadFileBytes;
using test::U16;
using test::WriteFileBytes;

class LogTest : public test::TPathsTest {
protected:
  std::string Dir;
  void SetUp() override {
    TPathsTest::SetUp();
    Dir = test::MakeTempDir("log");
  }
  // DoneLog closes any global log a test opened before the paths fixture removes its folders.
  void TearDown() override {
    DoneLog();
    TPathsTest::TearDown();
  }
  // The lines of a log file without the byte-order mark, split at CR LF.
  static std::vector<std::string> Lines(const std::string& Path) {
    // Besides splitting, this checks the mark and that the file ends right after a CR LF.
    std::string text = ReadFileBytes(Path);
    EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    text.erase(0, 3);
    std::vector<std::string> lines;
    size_t pos = 0, end;
    while ((end = text.find("\r\n", pos)) != std::string::npos) {
      lines.push_back(text.substr(pos, end - pos));
      pos = end + 2;
    }
    EXPECT_EQ(pos, text.size()) << "text after the last line end";
    return lines;
  }
  // The message is whatever follows the last tab; tabs inside a message are escaped, so they
  // cannot end up here.
  static std::string Message(const std::string& Line) { return Line.substr(Line.rfind('\t') + 1); }
};

TEST_F(LogTest, FileFormat) {
  const std::string path = Dir + "x.log";
  {
    // At information level, debug lines are dropped until the level is lowered.
    TLog log(U16(path), mlInformation, true);
    // Tab, newline and backslash are escaped so that one entry stays one line, and é is written as
    // UTF-8.
    log.Add(u"tab\there\nnext line \\ done \u00e9", mlWarning);
    log.Add(u"not written", mlDebug);
    log.SetLoggingLevel(mlDebug);
    log.Add(u"written", mlDebug);
  }
  const auto lines = Lines(path);
  // Header, Started, the warning, the later debug line and Finished; "not written" does not
  // appear.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], ";Local Date Time\tType\tMessage");
  // A timestamp with milliseconds, a tab, a one-letter type, a tab, then a message containing no
  // tab.
  const std::regex entry(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\t[CDIWEFN]\t[^\t]*)");
  for (size_t i = 1; i < lines.size(); ++i)
    EXPECT_TRUE(std::regex_match(lines[i], entry)) << lines[i];
  EXPECT_EQ(Message(lines[1]), "Started Version " + test::U8(GetProjectInfo(piFileVersion)));
  // substr(24) skips the 23 characters of "yyyy-mm-dd hh:mm:ss.mmm" and the tab after them.
  EXPECT_EQ(lines[2].substr(24), "W\ttab\\there\\nnext line \\\\ done \xC3\xA9");
  EXPECT_EQ(lines[3].substr(24), "D\twritten");
  EXPECT_EQ(lines[4].substr(24), "I\tFinished");

  // A second run appends without a new header.
  { TLog log(U16(path), mlInformation, true); }
  // The 5 earlier lines plus this run's Started and Finished.
  EXPECT_EQ(Lines(path).size(), 7u);
}

TEST_F(LogTest, EscapedFormRoundTrips) {
  const struct {
    std::u16string Plain, Escaped, Strict;
  } cases[] = {
      {u"a\tb\nc\rd", u"a\\tb\\nc\\rd", u"a\\tb\\nc\\rd"},
      {u"\a\b\v\f\x1b\\", u"\\a\\b\\v\\f\\e\\\\", u"\\a\\b\\v\\f\\e\\\\"},
      {u"\u00e9\u20ac\x01", u"\u00e9\u20ac\x01", u"\\351\\u20AC\\001"},
      {u"", u"", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AddEscape(c.Plain), c.Escaped);
    EXPECT_EQ(AddEscape(c.Plain, true), c.Strict);
    EXPECT_EQ(RemoveEscape(c.Escaped), c.Plain);
    EXPECT_EQ(RemoveEscape(c.Strict), c.Plain);
  }
  const struct {
    std::u16string In, Out;
  } reverse[] = {
      {u"\\x41\\x4g", u"A\x04g"}, {u"\\101\\0", u"A"s + u'\0'}, {u"\\E\\\"\\'\\?\\q", u"\x1b\"'?q"},
      {u"\\U00e9x", u"\u00e9x"},  {u"end\\", u"end"},
  };
  // The reader is lenient: \x takes hex digits only as far as they go ("\x4g" gives U+0004 then
  // g), \0 gives NUL, an unknown escape such as \q gives its letter, \U reads four hex digits, and
  // a lone backslash at the end is dropped.
  for (const auto& c : reverse) EXPECT_EQ(RemoveEscape(c.In), c.Out);
}

TEST_F(LogTest, LevelFromText) {
  const struct {
    std::u16string Text;
    TMessageLevel Level;
  } cases[] = {
      {u"", mlInformation},   {u"0", mlNone},
      {u"0anything", mlNone}, {u"debug", mlDebug},
      {u"DEBUG", mlDebug},    {u"warning", mlWarning},
      {u"none", mlNone},      {u"fatal error", mlInformation}, // "Fatal error" is no name
      {u"E", mlInformation},  {u"nonsense", mlInformation},
  };
  // Empty or unknown text gives information. Text starting with "0" gives none whatever follows.
  // Names match in any case, but neither "fatal error" nor a single letter counts as a name.
  for (const auto& c : cases) EXPECT_EQ(LogLevelFromText(c.Text), c.Level) << test::U8(c.Text);
  EXPECT_EQ(LogParamDescription(),
            u"Logging level: Log[Confirmation|Debug|Information|Warning|Error|Fatal Error|None]");

  // The folder must exist before InitLog opens the log; the default level hides debug lines, and
  // "0" turns off even fatal errors.
  CreateDirs(Folders.UserDataDir + u"Log/");
  InitLog();
  EXPECT_FALSE(IsLogged(mlDebug));
  LogLevelParam(u"Debug");
  EXPECT_TRUE(IsLogged(mlDebug));
  LogLevelParam(u"0");
  EXPECT_FALSE(IsLogged(mlFatalError));
}

TEST_F(LogTest, RotatesAboveFourMebibytes) {
  const std::string path = Dir + "big.log";
  const struct timespec lastWrite[2] = {{1614859200, 0}, {1614859200, 0}}; // 2021-03-04 12:00 UTC
  // At exactly MaxLogSize the file is kept and appended to, while one byte more renames it by the
  // day of its last write and starts a new file.
  for (const off_t size : {MaxLogSize, MaxLogSize + 1}) {
    // MaxLogSize minus 3 bytes of x after the 3-byte mark, so the file is exactly the size being
    // tried.
    WriteFileBytes(path, "\xEF\xBB\xBF" + std::string(size_t(size) - 3, 'x'));
    // A fixed modification time makes the rotated file's name predictable.
    utimensat(AT_FDCWD, path.c_str(), lastWrite, 0);
    { TLog log(U16(path), mlInformation, true); }
    struct stat st;
    stat(path.c_str(), &st);
    if (size == MaxLogSize) {
      EXPECT_GT(st.st_size, size); // kept and appended to
      EXPECT_NE(access((Dir + "big_2021-03-04.log").c_str(), F_OK), 0);
    } else {
      EXPECT_EQ(access((Dir + "big_2021-03-04.log").c_str(), F_OK), 0);
      EXPECT_EQ(Lines(path).size(), 3u); // header, started, finished
    }
  }
}

TEST_F(LogTest, LockedFileFallsBackToNumberedNames) {
  // "Locked" is an exclusive advisory lock held by another program or open.
  const std::string base = Dir + "app.log", first = Dir + "app1.log";
  // An exclusive flock on the usual name makes TLog take another one.
  const int h1 = open(base.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(flock(h1, LOCK_EX), 0);
  {
    TLog log(U16(base), mlInformation, true);
    // Each locked name gets the next number appended to the name tried before it: app, then app1,
    // then app12.
    EXPECT_EQ(log.FileName(), U16(first));
  }
  EXPECT_EQ(Lines(first).size(), 3u);

  const int h2 = open(first.c_str(), O_RDWR);
  ASSERT_EQ(flock(h2, LOCK_EX), 0);
  {
    TLog log(U16(base), mlInformation, true);
    EXPECT_EQ(log.FileName(), U16(Dir + "app12.log"));
  }
  close(h1);
  close(h2);
}

TEST_F(LogTest, NoFileAtAllLeavesASilentLog) {
  // The missing folders are not created; the log has no file name and quietly drops what it gets.
  TLog log(U16(Dir + "missing/folder/x.log"), mlInformation, true);
  EXPECT_EQ(log.FileName(), u"");
  log.Add(u"dropped", mlError); // nothing to write to, and no failure
}

// An unusable log once asked the file layer's retry question for every name
// it tried and every line it wrote: nine to eleven dialogs per start.
TEST_F(LogTest, AnUnusableLogIsReportedOnceAndTheProgramGoesOnWithout) {
  // Each case breaks writing in its own way, and Prepare returns the log name to use.
  const struct {
    const char* Name;
    std::function<std::string(const std::string& Dir)> Prepare; // gives LogFileName
  } cases[] = {
      {"a file where the folder goes",
       [](const std::string& D) {
         WriteFileBytes(D + "Log", "not a folder");
         return D + "Log/Lentiva.log";
       }},
      {"a read-only folder",
       [](const std::string& D) {
         mkdir((D + "Log").c_str(), 0500);
         return D + "Log/Lentiva.log";
       }},
      {"a full disk",
       [](const std::string& D) {
         mkdir((D + "Log").c_str(), 0700);
         // /dev/full can be opened, but every write to it fails for lack of space.
         EXPECT_EQ(symlink("/dev/full", (D + "Log/Lentiva.log").c_str()), 0);
         return D + "Log/Lentiva.log";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ClearMessageHistory();
    const std::string dir = test::MakeTempDir("unusable");
    Folders.LogFileName = U16(c.Prepare(dir));
    {
      // Root writes into any folder; the user it stands for does not.
      const test::TRestricted user({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}, {});
      InitLog();
      ASSERT_NE(UtilPorts.AppLog.load(), nullptr);
      for (int i = 0; i < 20; ++i) LogAdd(u"line " + U16(std::to_string(i)), mlError);
      // Twenty lines and an explicit Flush make the writes fail before DoneLog, while the log is
      // still in use.
      dynamic_cast<TLog*>(UtilPorts.AppLog.load())->Flush();
      DoneLog();
    }
    // Despite all the failed names and lines, exactly one error message is shown, and it names the
    // log file.
    ASSERT_EQ(MessageCount(), 1u);
    TIgnore m;
    ASSERT_TRUE(GetMessage(0, m));
    EXPECT_EQ(m.MsgType, mlError);
    EXPECT_NE(m.Text.find(u"cannot be written"), std::u16string::npos);
    EXPECT_EQ(m.Param[0], Folders.LogFileName);
    // The folder is made writable again so that the temporary tree can be removed.
    chmod((dir + "Log").c_str(), 0700);
  }
}

TEST_F(LogTest, MigratesTheOldLog) {
  const std::string old = Prog + "Lentiva.log";
  // In the old format a line is a type letter, a tab and a time; S becomes Started, F becomes
  // Finished, and the trailing empty line is dropped.
  WriteFileBytes(old, "S\t2019-01-02 03:04:05\r\nF\t2019-01-02 04:00:00\r\n\r\n");
  InitLog();
  DoneLog();
  EXPECT_NE(access(old.c_str(), F_OK), 0);
  const auto lines = Lines(test::U8(Folders.LogFileName));
  // Header, the two converted lines, then this run's Started and Finished.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], ";Local Date Time\tType\tMessage");
  EXPECT_EQ(lines[1], "2019-01-02 03:04:05\tI\tStarted");
  EXPECT_EQ(lines[2], "2019-01-02 04:00:00\tI\tFinished");
  EXPECT_EQ(Message(lines[4]), "Finished");

  // A log of the current format is moved as it is.
  WriteFileBytes(old, "\xEF\xBB\xBF;Local Date Time\tType\tMessage\r\n");
  // The file already in the current format is moved as it is: its header plus this run's two lines
  // make 3, so it replaces the log written before.
  InitLog();
  DoneLog();
  EXPECT_NE(access(old.c_str(), F_OK), 0);
  EXPECT_EQ(Lines(test::U8(Folders.LogFileName)).size(), 3u);
}

TEST_F(LogTest, EntriesOfTwoThreadsNeverMix) {
  const std::string path = Dir + "threads.log";
  {
    TLog log(U16(path), mlInformation, true);
    // A line is 200 copies of one letter plus a number, so any interleaving inside a line would
    // mix letters or break the number.
    auto writer = [&](char16_t C) {
      // Each line differs from the one before, so none is counted as a repeat.
      for (int i = 0; i < 300; ++i)
        log.Add(std::u16string(200, C) + FromUtf8(std::to_string(i)), mlInformation);
    };
    std::thread a(writer, u'a'), b(writer, u'b');
    a.join();
    b.join();
  }
  const auto lines = Lines(path);
  // Header, Started, 2 × 300 entries and Finished.
  ASSERT_EQ(lines.size(), 603u);
  for (size_t i = 2; i < 602; ++i) {
    const std::string m = Message(lines[i]);
    const std::string run = m.substr(0, 200), number = m.substr(200);
    EXPECT_TRUE(run == std::string(200, 'a') || run == std::string(200, 'b')) << i;
    EXPECT_TRUE(!number.empty() && number.find_first_not_of("0123456789") == std::string::npos)
        << i;
  }
}

// Workers may still log while the user-interface thread ends the log. Under
// the sanitizers a line reaching a log being freed shows as a use after free.
TEST_F(LogTest, WorkerLoggingAcrossShutdownNeverReachesAFreedLog) {
  const std::string path = Dir + "shutdown.log";
  std::atomic<bool> stop{false};
  std::atomic<int64_t> written{0};
  // The worker logs through the globals the whole time the main thread swaps the log out and back
  // in.
  std::thread worker([&] {
    while (!stop.load()) {
      // The level is checked first, as a caller would do; a line sent while the global is null has
      // to be dropped.
      if (IsLogged(mlInformation))
        LogAdd(u"late line " + FromUtf8(std::to_string(written++)), mlInformation);
    }
  });
  for (int round = 0; round < 40; ++round) {
    // ExchangeAppLog installs the new log and returns the previous one, which only then is
    // deleted; forty rounds 1 ms apart.
    delete ExchangeAppLog(new TLog(U16(path), mlInformation, true));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    delete ExchangeAppLog(nullptr);
  }
  stop = true;
  worker.join();
  // The last swap left no global log.
  EXPECT_EQ(UtilPorts.AppLog.load(), nullptr);
  EXPECT_GT(written.load(), 0);
  // Every run of the log closed with "Finished": no entry was lost in a torn file.
  const auto lines = Lines(path);
  ASSERT_FALSE(lines.empty());
  // Each round closes its log with Finished, so the last line of the file shows the last round
  // closed cleanly.
  EXPECT_NE(Message(lines.back()).find("Finished"), std::string::npos);
}

TEST_F(LogTest, FileDebugLinesDoNotLogTheLogItself) {
  CreateDirs(Folders.UserDataDir + u"Log/");
  // At debug level, file writes are logged; the log's own writes must not be, only the write to
  // other.txt.
  InitLog();
  LogLevelParam(u"Debug");
  LogAdd(u"one", mlInformation);
  const std::string other = Dir + "other.txt";
  WriteStringToFile(U16(other), u"x");
  DoneLog();
  const auto lines = Lines(test::U8(Folders.LogFileName));
  bool otherLogged = false;
  for (const auto& l : lines) {
    EXPECT_EQ(l.find("Lentiva.log"), std::string::npos) << l;
    otherLogged |=
        l.find("Writing") != std::string::npos && l.find("other.txt") != std::string::npos;
  }
  EXPECT_TRUE(otherLogged);
}

TEST_F(LogTest, LinesRepeatedInARowAreWrittenOnceWithACount) {
  const struct {
    std::vector<std::u16string> Fed; // "!" marks an error line, the rest are warnings
    std::vector<std::string> Written;
  } cases[] = {
      {{u"a", u"b"}, {"a", "b"}},
      // Twice in a row is written twice; more often, once and a count.
      {{u"a", u"a", u"b"}, {"a", "a", "b"}},
      {{u"a", u"a", u"a", u"a", u"b", u"b", u"b"},
       {"a", "The line above was repeated 3 more times", "b",
        "The line above was repeated 2 more times"}},
      // The same text at another level is another line.
      {{u"a", u"!a", u"!a", u"!a"}, {"a", "a", "The line above was repeated 2 more times"}},
      // A dropped debug line does not break a run of repeats.
      {{u"a", u"a", u"?", u"a", u"a"}, {"a", "The line above was repeated 3 more times"}},
  };
  // Fed holds the input, and Written holds the messages expected between Started and Finished.
  for (const auto& c : cases) {
    const std::string path = test::MakeTempDir("repeat") + "r.log";
    {
      TLog log(U16(path), mlInformation, true);
      for (const auto& line : c.Fed) {
        if (line == u"?")
          log.Add(u"debug", mlDebug);
        else if (line[0] == u'!')
          log.Add(line.substr(1), mlError);
        else
          log.Add(line, mlWarning);
      }
    }
    const auto lines = Lines(path);
    std::vector<std::string> written;
    // Starting at index 2 and stopping before the last line skips the header, Started and
    // Finished. For "a a a a b b b" this gives a, a count of 3, b, a count of 2.
    for (size_t i = 2; i + 1 < lines.size(); ++i) written.push_back(Message(lines[i]));
    EXPECT_EQ(written, c.Written);
    EXPECT_EQ(Message(lines.back()), "Finished");
  }
}

TEST_F(LogTest, AMillionIdenticalLinesStayOneLineAndACount) {
  const std::string path = Dir + "flood.log";
  {
    TLog log(U16(path), mlInformation, true);
    // A million copies of one error line make up a single run of repeats.
    for (int i = 0; i < 1000000; ++i) log.Add(u"Cannot start a worker thread", mlError);
  }
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_LE(st.st_size, MaxLogSize);
  const auto lines = Lines(path);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2].substr(24), "E\tCannot start a worker thread");
  // Only the first copy is written, followed by one count, so the file stays within MaxLogSize.
  EXPECT_EQ(lines[3].substr(24), "E\tThe line above was repeated 999999 more times");
}

// Varied lines past the rotation size: the file is rotated under the day's
// name, then a numbered one, and never passes the size; with no free name
// left the rest of the run is dropped after one line.
TEST_F(LogTest, NeverGrowsPastTheRotationSizeWithinARun) {
  const std::string base = Dir + "grow";
  // Rotated names carry today's date in the I/O format, taken from the same clock the log uses.
  const std::string today = test::U8(DateToText(std::floor(Now()), ofIO));
  const std::u16string filler(900, u'x');
  // 900-character entries adding up to about three times MaxLogSize, each numbered so that order
  // can be checked.
  const int64_t entries = 3 * MaxLogSize / 900;
  const auto feed = [&] {
    TLog log(U16(base + ".log"), mlInformation, true);
    for (int64_t i = 0; i < entries; ++i)
      log.Add(FromUtf8(std::to_string(i)) + filler, mlInformation);
  };
  const auto size = [](const std::string& Path) {
    struct stat st;
    return stat(Path.c_str(), &st) == 0 ? int64_t(st.st_size) : int64_t(-1);
  };
  feed();
  EXPECT_LE(size(base + ".log"), MaxLogSize);
  // Both rotated files are nearly full: within 2000 bytes of MaxLogSize and never over it.
  for (const std::string& rotated : {base + "_" + today + ".log", base + "_" + today + "_1.log"}) {
    EXPECT_GT(size(rotated), MaxLogSize - 2000) << rotated;
    EXPECT_LE(size(rotated), MaxLogSize) << rotated;
  }
  // The entries went on in order from one file to the next.
  const auto number = [](const std::string& Line) { return std::stoll(Message(Line)); };
  // The first entry of the numbered file follows the last entry of the day's file with no gap.
  EXPECT_EQ(number(Lines(base + "_" + today + "_1.log")[1]),
            number(Lines(base + "_" + today + ".log").back()) + 1);

  // Every rotation name of the day taken.
  for (int n = 2; n <= LogRotationsPerDay; ++n)
    WriteFileBytes(base + "_" + today + "_" + std::to_string(n) + ".log", "");
  // With every rotation name of the day taken and the current log removed, the next run has
  // nowhere to rotate to.
  std::remove((base + ".log").c_str());
  feed();
  EXPECT_LE(size(base + ".log"), MaxLogSize);
  const auto lines = Lines(base + ".log");
  ASSERT_GE(lines.size(), 3u);
  // When the limit is reached, one warning is written and the rest of the run is dropped, yet
  // Finished is still written.
  EXPECT_EQ(lines[lines.size() - 2].substr(24),
            "W\tThe log has reached its size limit; the rest of this run is not logged");
  EXPECT_EQ(Message(lines.back()), "Finished");
}

TEST_F(LogTest, AnOverlongMessageIsCut) {
  const std::string path = Dir + "long.log";
  {
    TLog log(U16(path), mlInformation, true);
    // Ten times MaxLogSize characters in a single message.
    log.Add(std::u16string(10 * MaxLogSize, u'y'), mlWarning);
    log.Add(u"next", mlWarning);
  }
  const auto lines = Lines(path);
  ASSERT_EQ(lines.size(), 5u);
  // The message is cut to MaxLogMessage characters and followed by the count of those left out;
  // the next line is written in full.
  EXPECT_EQ(Message(lines[2]), std::string(MaxLogMessage, 'y') + "... (" +
                                   std::to_string(10 * MaxLogSize - MaxLogMessage) +
                                   " more characters)");
  EXPECT_EQ(Message(lines[3]), "next");
}

} // namespace
} // namespace lentiva
