/*
 * Writes run figures as comma-separated lines to a file that is opened with a header row, and
 * keeps a bounded in-memory list of recent figures. Each line is converted to UTF-8 and written in
 * full, looping over partial writes. Any failure closes the file and reports its name with the
 * system's error text.
 */
#include "engine/uRunRecord.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "expr/uOutputFormat.h"
#include "platform/uSystem.h"
#include "platform/uUnicode.h"

namespace lentiva {

namespace {
std::u16string Figure(int32_t Value, int32_t Decimals) {
  // A negative figure leaves its field empty, so an unknown value such as an Achieved of -1 writes
  // nothing between its commas.
  return Value < 0 ? std::u16string() : IntToText(Value, Decimals, ofIO);
}
} // namespace

void TRunHistory::Add(const TRunFigures& Figures) {
  FItems.push_back(Figures);
  while (FItems.size() > Capacity) FItems.pop_front();
}

const char16_t* const TRunRecord::Header =
    u"Time (s),Requested (%),Achieved (%),Total Usage (%),Speed Left (%),Burn Threads,Priority";

std::u16string TRunRecord::Line(const TRunFigures& F) {
  // A priority outside the name table falls back to the first name.
  const int priority = F.Priority < PriorityClassCount ? F.Priority : 0;
  return NumToText(F.Time, 3, ofIO) + u',' + Figure(F.Requested, 1) + u',' + Figure(F.Achieved, 1) +
         u',' + Figure(F.Usage, 2) + u',' + Figure(F.Speed, 2) + u',' + IntToText(F.Threads, ofIO) +
         u',' + PriorityClassNames[priority];
}

TRunRecord::~TRunRecord() {
  Close();
}

bool TRunRecord::Open(const std::u16string& FileName, std::u16string& Error) {
  // Closing first means reopening never leaves the previous file's descriptor open. O_TRUNC starts
  // the file afresh.
  Close();
  const std::string name = ToUtf8(FileName);
  if (name.empty()) {
    Error = u"No file name is given for the record";
    return false;
  }
  FHandle = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (FHandle < 0) {
    Error = u"Cannot write the record \"" + FileName + u"\": " + FromUtf8(SystemErrorText(errno));
    return false;
  }
  // Set before the header is written, so that a failing write can name the file.
  FFileName = FileName;
  return WriteText(std::u16string(Header) + u'\n', Error);
}

bool TRunRecord::Add(const TRunFigures& Figures, std::u16string& Error) {
  if (!Active()) {
    Error = u"The record is not open";
    return false;
  }
  return WriteText(Line(Figures) + u'\n', Error);
}

bool TRunRecord::WriteText(const std::u16string& Text, std::u16string& Error) {
  const std::string bytes = ToUtf8(Text);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(FHandle, bytes.data() + done, bytes.size() - done);
    // Interrupted writes are retried, and a write of zero bytes is reported as no space left.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Error = u"Cannot write the record \"" + FFileName + u"\": " +
              FromUtf8(SystemErrorText(n < 0 ? errno : ENOSPC));
      // Closing sets the handle to -1, so no later write uses it.
      Close();
      return false;
    }
    done += size_t(n);
  }
  return true;
}

void TRunRecord::Close() {
  if (FHandle >= 0) close(FHandle);
  FHandle = -1;
}

} // namespace lentiva
