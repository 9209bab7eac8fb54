/*
 * Defines the one process-wide expression state record the header declares.
 */
#include "expr/uExpressionState.h"

namespace lentiva {

TExpressionState ExpressionState;

} // namespace lentiva
