// Checks a loaded context against the invariants of module/module.h.
// Used by the tests, the fuzz target and the module tool after every load; main thread.
#pragma once

#include "module/module.h"

// Null when every invariant holds, else a short description of the first one broken.
const char* module_invariant_failure(const ModuleContext* context);
