#pragma once
// What the program knows of itself: the entries of its version block (the
// single source of the product's names, version and web address, in
// util/uVersionInfo), the run statistics kept across runs, and the update
// check against the web folder.
//
// The update check asks the network only with the user's consent: the
// automatic check is off until it is turned on in the Global Options, and
// when due it runs on a thread of its own, so that the window never waits
// for the network, with a short connection time-out. A check that fails
// without the user having asked for it is only logged, not shown in the
// message dialog. The server's answer is treated as outside input: control
// characters are removed before it is shown (and cut when it is longer than
// a version could be), and the version is read as dotted decimal numbers,
// never evaluated as an expression. An https address is never redirected to
// plain http, and the program's own address is an https one.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/uFrameworkState.h"
#include "util/uVersionInfo.h"

namespace lentiva {

// The run statistics are Framework.RunStatistics (framework/uFrameworkState).

class TDIniFile;
// The statistics' part of the common settings callback. Writing stores the run
// time so far; the first reading of a run counts this run.
void RWStatistics(TDIniFile& Ini, bool Save);
// Forgets that this run was counted and stored, so that the next reading
// counts a run again (a process that serves several settings files in turn).
void RestartRunStatistics();
// The seven rows the About window shows: translated name and display value.
struct TStatisticsRow {
  std::u16string Name;
  std::u16string Value;
};
std::vector<TStatisticsRow> StatisticsRows();
// Milliseconds since program start, from 32-bit tick counts subtracted modulo 2^32.
uint32_t MsSinceProgramStart();

// 1 when version text A is newer than B, -1 when older, 0 when equal. Four
// numbers separated by "." (the last ends at "+" or the end), each decimal
// digits with blanks around them at most; "N/A" and a field that is no number
// give 0 for it and all following fields.
int CompareVersion(const std::u16string& A, const std::u16string& B);

// Largest version file the update check accepts.
constexpr int64_t MaxVersionFileSize = 65536;

// Longest version text shown; a longer answer is cut.
constexpr size_t MaxShownVersionLength = 64;

// HTTP GET of Address into a new FileName, following redirects, with
// connection and total time-outs; it gives up when the program's threads are
// asked to stop. MaxSize limits the answer (0: no limit). Throws
// std::runtime_error with the reason on failure.
void DownloadFile(const std::u16string& Address, const std::u16string& FileName,
                  int64_t MaxSize = 0);
// The version file's text as it may be shown: without control characters,
// trimmed, cut after MaxShownVersionLength characters.
std::u16string VersionFromAnswer(const std::u16string& Text);
// The version text of BaseAddress + "version.txt" (see VersionFromAnswer), or
// "?" after a warning (ShowFailure) or a log line.
std::u16string GetWebVersion(const std::u16string& BaseAddress, bool ShowFailure = true);

enum TUpdateCheckResult : uint8_t { ucFailed, ucWebNewer, ucLocalNewer, ucSame };
// Compares the web folder's version with the running one and tells the user;
// offers to open the download address when the web has a newer version. Never
// runs anything it downloads. Without ShowAlways (the automatic check) a
// failure is only logged and a current version says nothing.
TUpdateCheckResult CheckForUpdate(bool ShowAlways);
// Whether the automatic check is due: on, and more than DaysPeriod days
// (fractional) since LastUpdate.
bool UpdateCheckDue(bool Automatic, double LastUpdate, int DaysPeriod, double Now);
// When due, sets LastUpdate to Now, whatever the outcome, and starts the quiet
// check on a thread of its own; returns whether it started.
bool AutomaticUpdateCheck(bool Automatic, double& LastUpdate, int DaysPeriod, double Now);

} // namespace lentiva
