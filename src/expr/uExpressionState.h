#pragma once
// What the expression subsystem keeps for the whole process, in one record:
// the unit of angles and where errors are reported.
#include <cstdint>
#include <string>
#include <vector>

namespace lentiva {

enum TAngleUnit : uint8_t { auRadians, auGrads, auTurns, auDegrees };

// How the expression subsystem reports an error to the user: Text with the
// marks "%1", "%2" for Params.
using TErrorMsgHook = void (*)(const std::u16string& Text,
                               const std::vector<std::u16string>& Params);

struct TExpressionState {
  // The unit of the angles the functions take and return; radians, and
  // nothing in the program changes it.
  TAngleUnit AngleUnit = auRadians;
  // Null: the program's error message; tests install their own to catch
  // what would be shown.
  TErrorMsgHook ErrorMsgHook = nullptr;
};
extern TExpressionState ExpressionState;

} // namespace lentiva
