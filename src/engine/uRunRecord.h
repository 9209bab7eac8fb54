#pragma once
// The figures of each second of the program's life: what was asked of the
// burn, what it achieved, the machine's total usage and the speed left for
// other programs. One record per second is made in one place and feeds both
// the live graph (the last five minutes, TRunHistory) and the record file
// (TRunRecord), so the two always agree.
//
// The record file is CSV, UTF-8 without a byte-order mark, one line per
// second written and handed to the system as soon as it is made, so that a
// test of other software can be lined up against the slowdown afterwards, also
// when the program ends abruptly. Numbers are in the machine format (a point
// as decimal separator); a figure that is not known is an empty field.
#include <cstdint>
#include <deque>
#include <string>

#include "platform/uPriority.h"

namespace lentiva {

struct TRunFigures {
  // Milliseconds since the figures began.
  int64_t Time = 0;
  // The burn share asked for, per mille; 0 while no run is going.
  int32_t Requested = 0;
  // The burn share the burn threads got, per mille; -1 when not known.
  int32_t Achieved = -1;
  // The machine's total processor usage, hundredths of a per cent; -1 when
  // not known.
  int32_t Usage = -1;
  // The speed left for other programs, hundredths of a per cent; -1 when not
  // known.
  int32_t Speed = -1;
  // Burn threads running.
  int32_t Threads = 0;
  TPriorityClass Priority = pcNormal;
};

// The last Capacity seconds of figures, oldest first.
class TRunHistory {
public:
  static constexpr size_t Capacity = 300;
  void Add(const TRunFigures& Figures);
  const std::deque<TRunFigures>& Items() const { return FItems; }
  void Clear() { FItems.clear(); }

private:
  std::deque<TRunFigures> FItems;
};

class TRunRecord {
public:
  TRunRecord() = default;
  ~TRunRecord();
  TRunRecord(const TRunRecord&) = delete;
  TRunRecord& operator=(const TRunRecord&) = delete;

  // Creates FileName (an existing file is replaced) and writes the header
  // line. False with Error saying why; nothing is left open then.
  bool Open(const std::u16string& FileName, std::u16string& Error);
  // Writes the line of Figures. False with Error when the system refused;
  // the record is closed then.
  bool Add(const TRunFigures& Figures, std::u16string& Error);
  void Close();
  bool Active() const { return FHandle >= 0; }
  const std::u16string& FileName() const { return FFileName; }

  static const char16_t* const Header;
  static std::u16string Line(const TRunFigures& Figures);

private:
  bool WriteText(const std::u16string& Text, std::u16string& Error);
  int FHandle = -1;
  std::u16string FFileName;
};

} // namespace lentiva
