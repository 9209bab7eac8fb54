/*
 * Keeps the program's log file. TLog opens the file with fallback names, rotates a large one and
 * adds the header and "Started". Each Add then runs under FLock through the level filter and the
 * repeat counter into WriteEntry, which escapes and cuts the line. MakeRoom holds the size limit
 * by rotating within the run, and WriteText buffers the line in FData or writes it at once. A
 * failure goes through GiveUpFile, which keeps the first reason and closes the file; ReportFailure
 * then tells it once, outside the lock, because its message is logged again. InitLog and DoneLog
 * install and remove the log, and the escape and level helpers serve entries and the "Log"
 * parameter.
 */
#include "framework/uLog.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "expr/uOutputFormat.h"
#include "framework/uFiles.h"
#include "platform/uUnicode.h"
#include "util/uDateTime.h"
#include "util/uFile.h"
#include "util/uMessages.h"
#include "util/uStrings.h"
#include "util/uVersionInfo.h"

namespace lentiva {

namespace {

// The leading ';' also lets MigrateOldLog recognise a file already in this format.
const char16_t* const LogHeader = u";Local Date Time\tType\tMessage\r\n";

// Fills from the right, four bits per digit; 0x41 with 4 digits gives "0041", and higher bits are
// dropped.
std::u16string HexDigits(unsigned Value, int Digits) {
  static const char16_t digits[] = u"0123456789ABCDEF";
  std::u16string s(size_t(Digits), u'0');
  for (int i = Digits - 1; i >= 0; --i, Value >>= 4) s[size_t(i)] = digits[Value & 15];
  return s;
}

// The initial 99 makes any non-digit fail every base up to 16; '8' in base 8 gives -1.
int DigitValue(char16_t C, int Base) {
  int v = 99;
  if (C >= u'0' && C <= u'9')
    v = C - u'0';
  else if (C >= u'a' && C <= u'f')
    v = C - u'a' + 10;
  else if (C >= u'A' && C <= u'F')
    v = C - u'A' + 10;
  return v < Base ? v : -1;
}

} // namespace

TLog::TLog(const std::u16string& FileName, TMessageLevel LogLevel, bool DirectWrite)
    : FFileName(FileName), FFile(std::make_unique<TFile>()), FDirectWrite(DirectWrite),
      FLoggingLevel(LogLevel) {
  if (!OpenFile()) {
    ReportFailure();
    return;
  }
  // Rotation comes before the header test so that a rotated file gets a fresh header; the second
  // Opened test catches a reopen that Rotate gave up.
  if (FFile->FileSize() > MaxLogSize) Rotate();
  if (!FFile->Opened()) {
    ReportFailure();
    return;
  }
  // A new file holds at most the byte-order mark the file class wrote.
  if (FFile->FileSize() <= int64_t(ByteOrderMarks[FFile->Charset()].size()))
    WriteText(ToUtf8(LogHeader));
  std::lock_guard<std::mutex> lock(FLock);
  if (mlInformation >= FLoggingLevel)
    WriteEntry(Now(), u"Started Version " + GetProjectInfo(piFileVersion), mlInformation, true);
}

// Pending repeats are written before "Finished". Flush runs after the lock is released because it
// takes FLock itself, and std::mutex is not recursive.
TLog::~TLog() {
  {
    std::lock_guard<std::mutex> lock(FLock);
    WriteRepeats();
    if (mlInformation >= FLoggingLevel) WriteEntry(Now(), u"Finished", mlInformation, true);
  }
  Flush();
  TLogWriteGuard guard;
  if (FFile->Opened()) FFile->Close();
}

// Only the first failure's reason is kept. FFileName becomes the name that opened, and on failure
// it is cleared while FFailedName keeps the requested name.
bool TLog::OpenFile() {
  TLogWriteGuard guard;
  const std::u16string wanted = FFileName;
  std::u16string name = wanted;
  const std::string folder = SysPath(name.substr(0, name.rfind(u'/') + 1));
  for (int attempt = 1; attempt <= LogNameAttempts; ++attempt) {
    TQuietReports quiet;
    if (FFile->Open(name, fmAppend)) {
      FFileName = name;
      return true;
    }
    if (FFailure.empty()) FFailure = quiet.Text();
    // Another name helps with a file in use or one that may not be written,
    // never with a folder that cannot take a file.
    if (access(folder.c_str(), W_OK | X_OK) != 0) break;
    // Built from the name that failed: X.log, X1.log, X12.log, ...
    const std::u16string base = DelFileExt(name);
    // From "X.log", attempt 1 gives base "X" plus "1" plus ".log", which is "X1.log"; attempt 2
    // starts from that name and gives "X12.log".
    name = base + FromUtf8(std::to_string(attempt)) + name.substr(base.size());
  }
  FFileName.clear();
  FFailedName = wanted;
  return false;
}

// The name and the reason are copied under the lock, and ErrorMsg is called after it is released,
// since the message comes back into Add.
void TLog::ReportFailure() {
  std::u16string name, why;
  {
    std::lock_guard<std::mutex> lock(FLock);
    // Once, whatever the cause; after it the program goes on without the file.
    if (FFailedName.empty() || FReported) return;
    FReported = true;
    name = FFailedName;
    why = FFailure;
  }
  ErrorMsg(u"The log file %1 cannot be written (%2). The program goes on without a log file.",
           {name, why});
}

// Only the first failure is kept. Buffered text is dropped, and a closed file makes direct writes
// do nothing.
void TLog::GiveUpFile(const std::u16string& Reason) {
  if (!FFailedName.empty()) return;
  FFailedName = FFileName;
  FFailure = Reason;
  TQuietReports quiet;
  if (FFile->Opened()) FFile->Close(false, true);
  FData.clear();
}

// The new name takes the day of the file's last modification. When that name already exists,
// nothing is moved and the large file is reopened and appended to.
void TLog::Rotate() {
  TLogWriteGuard guard;
  TFileTime modified = 0;
  GetFileModified(FFileName, modified);
  FFile->Close(false);
  const std::u16string base = DelFileExt(FFileName);
  const std::u16string rotated = base + u"_" +
                                 DateToText(std::floor(FileTimeToDateTime(modified)), ofIO) +
                                 FFileName.substr(base.size());
  if (!FileExistsEx(rotated)) MoveFileRetry(FFileName, rotated);
  TQuietReports quiet;
  if (!FFile->Open(FFileName, fmAppend)) GiveUpFile(quiet.Text());
}

void TLog::Add(const std::u16string& Line, TMessageLevel MessageLevel) {
  Add(Now(), Line, MessageLevel);
}

void TLog::Add(double LogTime, const std::u16string& Line, TMessageLevel MessageLevel) {
  {
    std::lock_guard<std::mutex> lock(FLock);
    if (MessageLevel < FLoggingLevel) return;
    // An identical line at the same level only updates the count and time; it is written later by
    // WriteRepeats.
    if (FHasLast && Line == FLastLine && MessageLevel == FLastLevel) {
      ++FRepeats;
      FLastRepeatTime = LogTime;
      return;
    }
    WriteRepeats();
    FHasLast = true;
    FLastLine = Line;
    FLastLevel = MessageLevel;
    WriteEntry(LogTime, Line, MessageLevel, false);
  }
  // Outside the lock: the report is a message, which is logged in turn.
  ReportFailure();
}

// Uses the time of the last repeat. A count of 1 writes the line again, and a count of 3 writes
// "The line above was repeated 3 more times".
void TLog::WriteRepeats() {
  if (FRepeats == 0) return;
  // A line that came just twice is clearer written twice than counted.
  if (FRepeats == 1)
    WriteEntry(FLastRepeatTime, FLastLine, FLastLevel, false);
  else
    WriteEntry(FLastRepeatTime,
               u"The line above was repeated " + FromUtf8(std::to_string(FRepeats)) +
                   u" more times",
               FLastLevel, false);
  FRepeats = 0;
}

// A 70000-character escaped message keeps 65536 characters plus "... (4464 more characters)". The
// type field is the first character of the level's name. Bracket lines skip MakeRoom.
void TLog::WriteEntry(double LogTime, const std::u16string& Line, TMessageLevel MessageLevel,
                      bool Bracket) {
  std::u16string message = AddEscape(Line);
  if (message.size() > MaxLogMessage) {
    const size_t cut = message.size() - MaxLogMessage;
    message.resize(MaxLogMessage);
    message += u"... (" + FromUtf8(std::to_string(cut)) + u" more characters)";
  }
  const std::string text = ToUtf8(DateTimeToText(LogTime, 3, ofIO) + u"\t" +
                                  MessageLevelNames[MessageLevel][0] + u"\t" + message + u"\r\n");
  if (Bracket || MakeRoom(text.size())) WriteText(text);
}

// Buffered bytes count as well, so a buffering log keeps the same limit.
int64_t TLog::Size() const {
  return (FFile->Opened() ? FFile->FileSize() : 0) + int64_t(FData.size());
}

// The limit is 4194304 - 512 = 4193792; with a size of 4193700, a 100-byte entry would reach
// 4193800, so a rotation is tried first. Once FFull is set, every later non-bracket entry is
// dropped. The note may use the reserve but never passes MaxLogSize.
bool TLog::MakeRoom(size_t Bytes) {
  if (FFull) return false;
  const int64_t limit = MaxLogSize - LogClosingReserve;
  if (Size() + int64_t(Bytes) <= limit) return true;
  if (RotateInRun() && Size() + int64_t(Bytes) <= limit) return true;
  FFull = true;
  const std::string note =
      ToUtf8(DateTimeToText(Now(), 3, ofIO) + u"\t" + MessageLevelNames[mlWarning][0] +
             u"\tThe log has reached its size limit; the rest of this run is not logged\r\n");
  if (Size() + int64_t(note.size()) <= MaxLogSize) WriteText(note);
  return false;
}

// Buffered text goes into the old file before it is renamed. Names are tried from the plain dated
// one through "_1" to "_99". The file is reopened even after a failed rename, but then false is
// returned, so MakeRoom marks the log full.
bool TLog::RotateInRun() {
  TLogWriteGuard guard;
  if (!FFile->Opened()) return false;
  TQuietReports quiet;
  if (!FData.empty()) {
    FFile->BlockWrite(FData.data(), uint32_t(FData.size()));
    FData.clear();
  }
  const std::u16string base = DelFileExt(FFileName);
  const std::u16string extension = FFileName.substr(base.size());
  const std::u16string dated = base + u"_" + DateToText(std::floor(Now()), ofIO);
  std::u16string target;
  for (int n = 0; n <= LogRotationsPerDay && target.empty(); ++n) {
    const std::u16string name = dated + (n ? u"_" + FromUtf8(std::to_string(n)) : u"") + extension;
    if (!FileExistsEx(name)) target = name;
  }
  if (target.empty()) return false;
  FFile->Close(false);
  // A plain rename: no question may be asked from inside the log.
  const bool moved = std::rename(SysPath(FFileName).c_str(), SysPath(target).c_str()) == 0;
  if (!FFile->Open(FFileName, fmAppend)) {
    GiveUpFile(quiet.Text());
    return false;
  }
  if (FFile->FileSize() <= int64_t(ByteOrderMarks[FFile->Charset()].size()))
    WriteText(ToUtf8(LogHeader));
  return moved;
}

// In buffered mode text collects in FData even while no file is open; only Flush and RotateInRun
// write it out.
void TLog::WriteText(const std::string& Text) {
  if (Text.empty()) return;
  if (!FDirectWrite) {
    FData += Text;
    return;
  }
  if (!FFile->Opened()) return;
  TLogWriteGuard guard;
  TQuietReports quiet;
  if (!FFile->BlockWrite(Text.data(), uint32_t(Text.size()))) GiveUpFile(quiet.Text());
}

// ReportFailure runs after the lock is released, as in Add.
void TLog::Flush() {
  {
    std::lock_guard<std::mutex> lock(FLock);
    TLogWriteGuard guard;
    if (!FFile->Opened()) return;
    TQuietReports quiet;
    bool ok = true;
    if (!FData.empty()) {
      ok = FFile->BlockWrite(FData.data(), uint32_t(FData.size()));
      FData.clear();
    }
    if (!ok || !FFile->FlushFileBuffers()) GiveUpFile(quiet.Text());
  }
  ReportFailure();
}

namespace {

// Logs of older versions lay in the program folder: one "S" or "F" and a
// date-time per line, tab-separated, without header.
void MigrateOldLog() {
  // A name equal to the current log is not migrated, so the file is neither moved onto itself nor
  // deleted.
  const std::u16string old = Folders.ProgramDir + ProgramInternalName() + u".log";
  if (!FileExistsEx(old) || SameFileName(old, Folders.LogFileName)) return;
  std::u16string text;
  if (!ReadStringFromFile(old, text)) return;
  // An empty file, or one that already begins with the header, is moved as it is.
  if (text.empty() || text[0] == u';') {
    MoveFileRetry(old, Folders.LogFileName);
    return;
  }
  std::u16string out = LogHeader;
  int32_t pos = 1;
  while (pos <= int32_t(text.size())) {
    const std::u16string line = ReadToNewLine(text, pos);
    if (line.empty()) continue;
    const auto tab = line.find(u'\t');
    std::u16string first = line.substr(0, tab);
    const std::u16string rest = tab == std::u16string::npos ? u"" : line.substr(tab + 1);
    if (first == u"S")
      first = u"Started";
    else if (first == u"F")
      first = u"Finished";
    // "S<tab>T" becomes "T<tab>I<tab>Started": the time first, then type I, then the message.
    out += rest + u"\tI\t" + first + u"\r\n";
  }
  // The old file is deleted only when the new one was written.
  if (WriteStringToFile(Folders.LogFileName, out, false, FILE_FLAG_SEQUENTIAL_SCAN, fcUTF8))
    DeleteFileEx(old);
}

} // namespace

void InitLog() {
  std::u16string folder = Folders.LogFileName;
  folder.resize(folder.rfind(u'/') + 1);
  {
    // A folder that cannot be made is told by the log, once.
    TQuietReports quiet;
    // The folder is the log file name cut after its last '/'.
    CreateDir(folder);
  }
  // Migration runs before the log opens, so the new log appends to the migrated file.
  MigrateOldLog();
  // ExchangeAppLog returns the log it replaces, and deleting that log makes it write "Finished".
  delete ExchangeAppLog(new TLog(Folders.LogFileName, mlInformation, true));
}

void DoneLog() {
  // Others see no log from here on; the log writes "Finished" itself.
  delete ExchangeAppLog(nullptr);
}

std::u16string AddEscape(const std::u16string& Text, bool Strict) {
  std::u16string out;
  out.reserve(Text.size());
  for (const char16_t c : Text) {
    switch (c) {
    case 7:
      out += u"\\a";
      break;
    case 8:
      out += u"\\b";
      break;
    case 9:
      out += u"\\t";
      break;
    case 10:
      out += u"\\n";
      break;
    case 11:
      out += u"\\v";
      break;
    case 12:
      out += u"\\f";
      break;
    case 13:
      out += u"\\r";
      break;
    case 27:
      out += u"\\e";
      break;
    case u'\\':
      out += u"\\\\";
      break;
    default:
      if ((c >= 32 && c <= 127) || !Strict)
        out += c;
      else if (c >= 256)
        out += u"\\u" + HexDigits(c, 4);
      else
        out += std::u16string{u'\\', char16_t(u'0' + (c >> 6)), char16_t(u'0' + ((c >> 3) & 7)),
                              char16_t(u'0' + (c & 7))};
    }
  }
  return out;
}

// Numeric escapes read as many valid digits as allowed, even none: "\x4" gives character 4, a lone
// "\x" gives 0, and "\310" gives 200, undoing the strict form.
std::u16string RemoveEscape(const std::u16string& Text) {
  std::u16string out;
  out.reserve(Text.size());
  size_t i = 0;
  // Reads up to MaxDigits digits of Base at i.
  auto number = [&](int Base, int MaxDigits) {
    unsigned v = 0;
    for (int n = 0; n < MaxDigits && i < Text.size() && DigitValue(Text[i], Base) >= 0; ++n)
      v = v * unsigned(Base) + unsigned(DigitValue(Text[i++], Base));
    return char16_t(v);
  };
  while (i < Text.size()) {
    const char16_t c = Text[i++];
    if (c != u'\\') {
      out += c;
      continue;
    }
    if (i >= Text.size()) break; // a backslash at the very end is dropped
    const char16_t d = Text[i++];
    switch (d) {
    case u'a':
      out += char16_t(7);
      break;
    case u'b':
      out += char16_t(8);
      break;
    case u'f':
      out += char16_t(12);
      break;
    case u'n':
      out += char16_t(10);
      break;
    case u'r':
      out += char16_t(13);
      break;
    case u't':
      out += char16_t(9);
      break;
    case u'v':
      out += char16_t(11);
      break;
    case u'e':
    case u'E':
      out += char16_t(27);
      break;
    case u'x':
      out += number(16, 2);
      break;
    case u'u':
    case u'U':
      out += number(16, 4);
      break;
    default:
      if (d >= u'0' && d <= u'7') {
        // Steps back so that the first octal digit is read as part of the number.
        --i;
        out += number(8, 3);
      } else {
        out += d; // also ", ' and ?
      }
    }
  }
  return out;
}

// Empty or unknown text gives mlInformation, and a leading '0' gives mlNone. Otherwise the first
// letter is raised and the rest lowered, so "debug" matches "Debug"; a single character never
// matches.
TMessageLevel LogLevelFromText(const std::u16string& Value) {
  if (Value.empty()) return mlInformation;
  if (Value[0] == u'0') return mlNone;
  std::u16string s = Value;
  if (s[0] >= u'a' && s[0] <= u'z') s[0] = char16_t(s[0] - 32);
  for (size_t i = 1; i < s.size(); ++i)
    if (s[i] >= u'A' && s[i] <= u'Z') s[i] = char16_t(s[i] + 32);
  for (int l = 0; l < MessageLevelCount; ++l)
    if (s.size() > 1 && s == MessageLevelNames[l]) return TMessageLevel(l);
  return mlInformation;
}

void LogLevelParam(const std::u16string& Value) {
  // Only a log of class TLog has its level changed; any other logger is left as it is.
  if (auto* log = dynamic_cast<TLog*>(UtilPorts.AppLog.load()))
    log->SetLoggingLevel(LogLevelFromText(Value));
}

std::u16string LogParamDescription() {
  std::u16string names;
  for (int l = 0; l < MessageLevelCount; ++l)
    names += (l ? u"|" : u"") + std::u16string(MessageLevelNames[l]);
  return u"Logging level: Log[" + names + u"]";
}

} // namespace lentiva
