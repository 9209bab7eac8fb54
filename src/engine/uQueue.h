#pragma once
// The first-in-first-out list of work items waiting in a thread pool: the
// program's dynamic array in its owning mode. Clearing or destroying it
// destroys the items still held; taking an item out or overwriting a
// reference destroys nothing.
#include "util/uData.h"

namespace lentiva {

class TQueue : public TData {
public:
  TQueue() : TData(true) {}
};

} // namespace lentiva
