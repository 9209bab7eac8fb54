#pragma once
// The whole function library: registers its 73 functions and constants.

namespace lentiva {

// Registers every library entry in the function registry, in the library's
// order (math, logic, goniometric, statistics, physics, chess). Start-up calls
// it explicitly, and the parser calls it before its first use, so the entries
// are there whatever order the modules are initialised in. Calling it again
// does nothing until ReleaseFunctions has emptied the registry.
void RegisterAllFunctions();

} // namespace lentiva
