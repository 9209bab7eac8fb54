#pragma once
// The program's command-line parameters as the fuzz targets register them:
// the log level reader, the numbers and durations of a run, the standard
// parameters and the file and number handlers, so that every branch of the
// parameter reader can be reached.
#include <string>

#include "expr/uInputFormat.h"
#include "expr/uParserMsg.h"
#include "framework/uLog.h"
#include "framework/uParams.h"

namespace lentiva::fuzz {

inline void RegisterProgramParams() {
  static bool done = false;
  if (done) return;
  done = true;
  AddParam(u"Log", LogParamDescription(), LogLevelParam);
  AddParam(u"run", u"Slowdown processor", [](const std::u16string&) {});
  const auto number = [](const std::u16string& Value) {
    TParserMessages list;
    // Faults of the evaluation reach the parameter reader, which logs them.
    (void)TextToUInt(Value, ifDisplay, 0, 500, 1000, 10, &list);
    (void)list.ToString();
  };
  AddParam(u"Burn", u"Burn share in per cent: Burn=30", number);
  AddParam(u"Threads", u"Number of burn threads: Threads=2", number);
  AddParam(u"Duration", u"The run started by run stops after this time: Duration=1:30",
           [](const std::u16string& Value) {
             TParserMessages list;
             (void)TextToMs(Value, 0, 0, 2147483647u, ifDisplay, &list);
           });
  AddStandardParams();
  AddParam(u"--file", u"A file", [](const std::u16string&) {});
  AddParam(u"--number", u"A number", [](const std::u16string&) {});
}

} // namespace lentiva::fuzz
