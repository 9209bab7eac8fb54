#include "framework/uProjectInfo.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#ifdef LENTIVA_HAVE_CURL
#include <curl/curl.h>

#include "platform/uSharedLibrary.h"
#endif

#include "expr/uOutputFormat.h"
#include "framework/uAPI.h"
#include "framework/uDIniFile.h"
#include "framework/uDictionary.h"
#include "framework/uFiles.h"
#include "framework/uMsg.h"
#include "framework/uNewThread.h"
#include "platform/uUnicode.h"
#include "util/uFile.h"
#include "util/uLogger.h"
#include "util/uStrings.h"

namespace lentiva {

namespace {

uint32_t TickCount() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

// The program start for the run time: taken when the module starts.
const bool StartTaken = [] {
  Framework.RunStatistics.StartTick = TickCount();
  return true;
}();

} // namespace

uint32_t MsSinceProgramStart() {
  return TickCount() - Framework.RunStatistics.StartTick;
}

namespace {

// A reload after an outside change reads the statistics again: once the file
// holds this run (after a save), neither the run nor its time so far may be
// counted twice.
bool RunStored = false;
uint32_t StoredElapsed = 0;

// The file class's counters are atomic; the settings work on plain copies.
// The largest count the file keeps: 64-bit counts stop one short of the
// largest value, which the number formatting writes as out of range.
template <class T> constexpr T LargestCount() {
  return std::numeric_limits<T>::max() - (sizeof(T) == sizeof(int64_t) ? 1 : 0);
}

// Counts are never negative: a stored one outside the type's range is
// clamped, not wrapped (the file class stops them at the largest value).
template <class T>
void RWCounter(TDIniFile& Ini, const char16_t* Key, std::atomic<T>& Counter, bool Save) {
  T value = Counter.load(std::memory_order_relaxed);
  Ini.RWNum(u"Statistics", Key, value, T(0), LargestCount<T>(), Save);
  if (!Save) Counter.store(value, std::memory_order_relaxed);
}

int64_t SaturatedSum(int64_t A, int64_t B) {
  int64_t sum;
  return __builtin_add_overflow(A, B, &sum) ? (B < 0 ? INT64_MIN : INT64_MAX) : sum;
}

} // namespace

void RWStatistics(TDIniFile& Ini, bool Save) {
  auto& s = Framework.RunStatistics;
  int64_t runTime = s.RunTimeBase;
  std::u16string version;
  if (Save) {
    StoredElapsed = MsSinceProgramStart();
    runTime = SaturatedSum(s.RunTimeBase, StoredElapsed);
    version = GetProjectInfo(piProductVersion);
  }
  Ini.RWString(u"Statistics", u"Version", version, Save);
  Ini.RWNum(u"Statistics", u"RunCount", s.RunCount, uint32_t(0), UINT32_MAX, Save);
  Ini.RWNum(u"Statistics", u"RunTime", runTime, int64_t(0), LargestCount<int64_t>(), Save);
  RWCounter(Ini, u"ReadCount", FileStatistics.ReadCount, Save);
  RWCounter(Ini, u"ReadBytes", FileStatistics.ReadBytes, Save);
  RWCounter(Ini, u"WriteCount", FileStatistics.WriteCount, Save);
  RWCounter(Ini, u"WriteBytes", FileStatistics.WriteBytes, Save);
  if (Save) {
    RunStored = true;
  } else {
    if (!RunStored && s.RunCount < UINT32_MAX) ++s.RunCount;
    s.RunTimeBase = std::max<int64_t>(runTime - (RunStored ? StoredElapsed : 0), 0);
  }
}

void RestartRunStatistics() {
  RunStored = false;
  StoredElapsed = 0;
  Framework.RunStatistics.RunCount = 0;
  Framework.RunStatistics.RunTimeBase = 0;
}

std::vector<TStatisticsRow> StatisticsRows() {
  const auto& s = Framework.RunStatistics;
  const auto row = [](const char16_t* Name, std::u16string Value) {
    return TStatisticsRow{TranslateText(Name), std::move(Value)};
  };
  return {
      row(u"Run Count", Int64ToText(s.RunCount, ofDisplay)),
      row(u"Now Run Time",
          MsToText(int64_t(MsSinceProgramStart()) + 500, tdDays, 0, false, ofDisplay)),
      row(u"Total Run Time",
          MsToText(s.RunTimeBase + int64_t(MsSinceProgramStart()), tdDays, 3, false, ofDisplay)),
      row(u"I/O Read Count", Int64ToText(FileStatistics.ReadCount.load(), ofDisplay)),
      row(u"I/O Read Bytes", BytesToText(FileStatistics.ReadBytes.load(), ofDisplay)),
      row(u"I/O Write Count", Int64ToText(FileStatistics.WriteCount.load(), ofDisplay)),
      row(u"I/O Write Bytes", BytesToText(FileStatistics.WriteBytes.load(), ofDisplay)),
  };
}

namespace {

// A field is a plain decimal number with blanks around it at most (an empty
// one is 0); a number beyond the largest 32-bit value counts as that value.
// Nothing in it is evaluated: the text comes from a web server.
bool ReadVersionField(const std::u16string& Field, int32_t& Number) {
  size_t i = 0, end = Field.size();
  while (i < end && (Field[i] == u' ' || Field[i] == u'\t')) ++i;
  while (end > i && (Field[end - 1] == u' ' || Field[end - 1] == u'\t')) --end;
  int64_t value = 0;
  for (; i < end; ++i) {
    if (Field[i] < u'0' || Field[i] > u'9') return false;
    value = std::min<int64_t>(value * 10 + (Field[i] - u'0'), INT32_MAX);
  }
  Number = int32_t(value);
  return true;
}

void ParseVersion(const std::u16string& Text, int32_t (&Numbers)[4]) {
  size_t pos = 0;
  bool valid = Text != u"N/A";
  for (int i = 0; i < 4; ++i) {
    Numbers[i] = 0;
    if (!valid) continue;
    const size_t end = i < 3 ? Text.find(u'.', pos) : Text.find(u'+', pos);
    const std::u16string field = pos > Text.size() ? std::u16string() : Text.substr(pos, end - pos);
    valid = ReadVersionField(field, Numbers[i]);
    if (!valid) Numbers[i] = 0;
    pos = end == std::u16string::npos ? Text.size() + 1 : end + 1;
  }
}

} // namespace

int CompareVersion(const std::u16string& A, const std::u16string& B) {
  int32_t a[4], b[4];
  ParseVersion(A, a);
  ParseVersion(B, b);
  for (int i = 0; i < 4; ++i)
    if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
  return 0;
}

#ifdef LENTIVA_HAVE_CURL
namespace {

// Short: a check that cannot reach the server gives up soon.
constexpr long ConnectTimeoutSeconds = 5;
constexpr long TotalTimeoutSeconds = 60;
constexpr long MaxRedirects = 10;

struct TDownloadSink {
  TFile* File;
  int64_t Size;
  int64_t MaxSize;
  bool TooLarge;
  bool WriteFailed;
};

// Called by libcurl while it waits, about once a second at least: the
// shutdown ends a download that is still waiting for the server.
int AbortWhenStopping(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return StopRequested() ? 1 : 0;
}

size_t WriteToSink(char* Data, size_t Size, size_t Count, void* User) {
  auto* sink = static_cast<TDownloadSink*>(User);
  const size_t bytes = Size * Count;
  if (sink->MaxSize > 0 && sink->Size + int64_t(bytes) > sink->MaxSize) {
    sink->TooLarge = true;
    return 0;
  }
  if (!sink->File->BlockWrite(Data, uint32_t(bytes))) {
    sink->WriteFailed = true;
    return 0;
  }
  sink->Size += int64_t(bytes);
  return bytes;
}

// libcurl and the dozen libraries it brings (TLS, Kerberos, LDAP, SSH, ...)
// cost several megabytes of memory in every run, while only an update check
// needs them: they are loaded on the first download and stay for the rest of
// the run.
struct TCurl {
  decltype(&curl_global_init) GlobalInit = nullptr;
  decltype(&curl_easy_init) EasyInit = nullptr;
  CURLcode (*EasySetOpt)(CURL*, CURLoption, ...) = nullptr;
  decltype(&curl_easy_perform) EasyPerform = nullptr;
  decltype(&curl_easy_cleanup) EasyCleanup = nullptr;
  decltype(&curl_easy_strerror) EasyStrError = nullptr;
  std::string Problem; // why it cannot be used; empty when it can
};

const TCurl& Curl() {
  static const TCurl curl = [] {
    TCurl c;
    // The names the distributions give the library of the interface in curl.h.
    TSharedLibrary library({"libcurl.so.4", "libcurl-gnutls.so.4", "libcurl-nss.so.4"},
                           "the HTTP client library libcurl");
    library.Resolve("curl_global_init", c.GlobalInit);
    library.Resolve("curl_easy_init", c.EasyInit);
    library.Resolve("curl_easy_setopt", c.EasySetOpt);
    library.Resolve("curl_easy_perform", c.EasyPerform);
    library.Resolve("curl_easy_cleanup", c.EasyCleanup);
    library.Resolve("curl_easy_strerror", c.EasyStrError);
    c.Problem = library.Problem();
    if (c.Problem.empty() && c.GlobalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
      c.Problem = "the HTTP client library libcurl cannot start";
    return c;
  }();
  return curl;
}

} // namespace

void DownloadFile(const std::u16string& Address, const std::u16string& FileName, int64_t MaxSize) {
  LogAdd(u"Download file \"" + Address + u"\"", mlDebug);
  const std::string path = SysPath(FileName);
  if (FileExistsEx(FileName) && !DeleteFileEx(FileName))
    throw std::runtime_error("can not delete " + path);
  TFile file;
  file.SetCharset(fcAnsi); // the answer's bytes as they come, no byte-order mark
  if (!file.Open(FileName, fmRewrite, FILE_FLAG_SEQUENTIAL_SCAN | NoByteOrderMark))
    throw std::runtime_error("can not create " + path);
  const TCurl& api = Curl();
  TDownloadSink sink{&file, 0, MaxSize, false, false};
  char error[CURL_ERROR_SIZE] = "";
  CURLcode result = CURLE_FAILED_INIT;
  if (!api.Problem.empty()) {
    std::snprintf(error, sizeof error, "%s", api.Problem.c_str());
  } else if (CURL* curl = api.EasyInit()) {
    const std::string url = ToUtf8(Address);
    const std::string agent =
        ToUtf8(GetProjectInfo(piInternalName) + u"/" + GetProjectInfo(piProductVersion));
    const auto set = api.EasySetOpt;
    set(curl, CURLOPT_URL, url.c_str());
    // An address on https is never redirected to plain http.
    const bool secure = url.rfind("https:", 0) == 0;
    set(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    set(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    set(curl, CURLOPT_FOLLOWLOCATION, 1L);
    set(curl, CURLOPT_MAXREDIRS, MaxRedirects);
    set(curl, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
    set(curl, CURLOPT_TIMEOUT, TotalTimeoutSeconds);
    set(curl, CURLOPT_NOSIGNAL, 1L);
    set(curl, CURLOPT_FAILONERROR, 1L);
    set(curl, CURLOPT_USERAGENT, agent.c_str());
    set(curl, CURLOPT_ERRORBUFFER, error);
    if (MaxSize > 0) set(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(MaxSize));
    set(curl, CURLOPT_NOPROGRESS, 0L);
    set(curl, CURLOPT_XFERINFOFUNCTION, AbortWhenStopping);
    set(curl, CURLOPT_WRITEFUNCTION, WriteToSink);
    set(curl, CURLOPT_WRITEDATA, &sink);
    result = api.EasyPerform(curl);
    api.EasyCleanup(curl);
  }
  const bool closed = file.Close();
  std::string reason;
  if (sink.TooLarge || result == CURLE_FILESIZE_EXCEEDED)
    reason = "the answer is larger than " + std::to_string(MaxSize) + " bytes";
  else if (sink.WriteFailed || !closed)
    reason = "can not write " + path;
  else if (result == CURLE_ABORTED_BY_CALLBACK)
    reason = "the program is ending";
  else if (result != CURLE_OK)
    reason = *error ? error : api.EasyStrError(result);
  if (!reason.empty()) {
    // A partial answer is of no use to anyone.
    if (FileExistsEx(FileName)) DeleteFileEx(FileName);
    throw std::runtime_error(reason);
  }
}
#else
void DownloadFile(const std::u16string& Address, const std::u16string&, int64_t) {
  LogAdd(u"Download file \"" + Address + u"\"", mlDebug);
  throw std::runtime_error("this build has no HTTP client");
}
#endif

namespace {

// Text from outside as it may be shown: without C0 and C1 controls (escape
// sequences, carriage returns, line feeds), DEL and the marks that turn the
// writing direction or break lines, trimmed, and cut after MaxLength
// characters.
std::u16string ShownText(const std::u16string& Text, size_t MaxLength) {
  std::u16string kept;
  for (char16_t c : Text) {
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x200E && c <= 0x200F) ||
                         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    if (!control) kept += c;
  }
  kept = TrimBlanks(kept);
  if (kept.size() > MaxLength) kept = kept.substr(0, MaxLength) + u"...";
  return kept;
}

} // namespace

std::u16string VersionFromAnswer(const std::u16string& Text) {
  return ShownText(Text, MaxShownVersionLength);
}

std::u16string GetWebVersion(const std::u16string& BaseAddress, bool ShowFailure) {
  const std::u16string address = BaseAddress + u"version.txt";
  const std::u16string tempFile = Folders.ProgramTempDir + u"version.txt";
  std::u16string result = u"?";
  try {
    if (Folders.ProgramTempDir.empty()) throw std::runtime_error("no private temporary folder");
    DownloadFile(address, tempFile, MaxVersionFileSize);
    std::u16string text;
    if (!ReadStringFromFile(tempFile, text))
      throw std::runtime_error("can not read the version file");
    result = VersionFromAnswer(text);
    if (result.empty()) {
      result = u"?";
      throw std::runtime_error("the version file is empty");
    }
  } catch (const std::exception& e) {
    const std::u16string reason = ShownText(FromUtf8(e.what()), 256);
    const std::u16string text = u"%1, can not receive project version from %2!";
    // A check the user did not ask for (or one cut short by the program's
    // end) only leaves a line in the log.
    if (ShowFailure && !StopRequested())
      Warning(text, {reason, address});
    else
      LogAdd(ReplaceParams(text, {reason, address}), mlWarning);
  }
  if (!Folders.ProgramTempDir.empty() && FileExistsEx(tempFile)) DeleteFileEx(tempFile);
  return result;
}

TUpdateCheckResult CheckForUpdate(bool ShowAlways) {
  const std::u16string base = GetProjectInfo(piWeb);
  const std::u16string web = GetWebVersion(base, ShowAlways);
  if (web == u"?" || StopRequested()) return ucFailed;
  const std::u16string local = GetProjectInfo(piProductVersion);
  switch (CompareVersion(web, local)) {
  case 1:
    if (Confirmation(u"New version " + web + u" is available. Your version is " + local +
                         u". Do you want to download it?",
                     {mbYes, mbNo}) == mbYes)
      ShellExecuteAsync(base + GetProjectInfo(piInternalName) + u".zip", u"");
    return ucWebNewer;
  case -1:
    Warning(u"You are using newer version " + local + u" that version " + web + u" on the web!");
    return ucLocalNewer;
  default:
    if (ShowAlways) Information(u"You are using the latest version " + local + u".");
    return ucSame;
  }
}

bool UpdateCheckDue(bool Automatic, double LastUpdate, int DaysPeriod, double Now) {
  return Automatic && Now - LastUpdate > double(DaysPeriod);
}

bool AutomaticUpdateCheck(bool Automatic, double& LastUpdate, int DaysPeriod, double Now) {
  if (!UpdateCheckDue(Automatic, LastUpdate, DaysPeriod, Now)) return false;
  LastUpdate = Now;
  StartThread([] { CheckForUpdate(false); });
  return true;
}

} // namespace lentiva
