#pragma once
// The program's log: one tab-separated UTF-8 line per event. Every part logs
// through LogAdd and tests IsLogged before composing costly debug lines; both
// do nothing while AppLog does not exist.
//
// A log that cannot be written (its folder is a file or read-only, the disk
// is full) is reported once, as an error message, and the program goes on
// without a log file: the file layer's own question for every attempt and
// every line would ask the same thing again and again.
//
// Two guards keep a runaway from filling the disk. A line that comes again
// and again in a row is written once; the next different line (or the end of
// the run) is preceded by one line telling how many more times it came. And
// the file never grows past MaxLogSize within a run: an entry that would take
// it there rotates it first (as opening does with a large file), and when no
// free rotation name is left the rest of the run's entries are dropped after
// one line saying so. Only the lines that open and close a run ("Started",
// "Finished") are written without that test, so a file kept at exactly
// MaxLogSize on opening is still appended to.
#include <memory>
#include <mutex>
#include <string>

#include "util/uLogger.h"

namespace lentiva {

class TFile;

// Above this size a log is renamed with its last date and a new one begun.
constexpr int64_t MaxLogSize = 4194304;
// The names tried when the log file is in use: X.log, X1.log, X12.log, ...
constexpr int LogNameAttempts = 9;
// Rotation within a run names the file after the day (X_2021-03-04.log) and,
// when that is taken, adds a number up to this (X_2021-03-04_99.log).
constexpr int LogRotationsPerDay = 99;
// Room kept below MaxLogSize for the lines that end a run.
constexpr int64_t LogClosingReserve = 512;
// A longer message is cut to this many characters (escaped).
constexpr size_t MaxLogMessage = 65536;

class TLog : public TLogger {
public:
  // Opens or creates the file (or a fallback name), rotates a large one,
  // writes the header to an empty one and adds "Started Version ...".
  TLog(const std::u16string& FileName, TMessageLevel LogLevel, bool DirectWrite);
  // Adds "Finished", flushes and closes.
  ~TLog() override;

  void Add(const std::u16string& Line, TMessageLevel MessageLevel) override;
  void Add(double LogTime, const std::u16string& Line, TMessageLevel MessageLevel) override;
  TMessageLevel LoggingLevel() const override { return FLoggingLevel; }
  void SetLoggingLevel(TMessageLevel Level) { FLoggingLevel = Level; }
  // Writes buffered lines and asks the system to put the file on disk.
  void Flush();
  // The file actually opened; empty when none could be.
  const std::u16string& FileName() const { return FFileName; }

private:
  std::string FData; // buffered UTF-8 text
  std::u16string FFileName;
  std::unique_ptr<TFile> FFile;
  bool FDirectWrite;
  std::atomic<TMessageLevel> FLoggingLevel;
  // Adding an entry (level check, forming, writing) is one step under it, so
  // lines of two threads never mix.
  std::mutex FLock;

  // The entry last written, and how often it came again since.
  bool FHasLast = false;
  std::u16string FLastLine;
  TMessageLevel FLastLevel = mlNone;
  int64_t FRepeats = 0;
  double FLastRepeatTime = 0;
  // The size limit was reached and no rotation name was free.
  bool FFull = false;
  // The file that could not be opened or written, and why; told once, after
  // which the log goes on without a file.
  std::u16string FFailedName, FFailure;
  bool FReported = false;

  bool OpenFile();
  void ReportFailure();
  void GiveUpFile(const std::u16string& Reason);
  void Rotate();
  bool RotateInRun();
  int64_t Size() const;
  bool MakeRoom(size_t Bytes);
  void AddLocked(double LogTime, const std::u16string& Line, TMessageLevel MessageLevel);
  void WriteRepeats();
  void WriteEntry(double LogTime, const std::u16string& Line, TMessageLevel MessageLevel,
                  bool Bracket);
  void WriteText(const std::string& Text);
};

// Creates the log folder, migrates a log of an older version from the program
// folder and creates AppLog on LogFileName.
void InitLog();
// Frees AppLog (it writes "Finished").
void DoneLog();

// The escaped form: no tab or line break remains, so an entry is one line.
// Strict also escapes every character outside 32..127.
std::u16string AddEscape(const std::u16string& Text, bool Strict = false);
std::u16string RemoveEscape(const std::u16string& Text);

// The level named by the "Log" command-line value.
TMessageLevel LogLevelFromText(const std::u16string& Value);
// The "Log" parameter's handler: sets the level of AppLog.
void LogLevelParam(const std::u16string& Value);
// "Logging level: Log[Confirmation|Debug|...|None]".
std::u16string LogParamDescription();

} // namespace lentiva
