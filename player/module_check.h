// player/module_check.h: checks a loaded context against the invariants of player/module.h.
// Used by the tests, the fuzz target and the module tool after every load; main thread.
#pragma once

#include "player/module.h"

// Null when every invariant holds, else a short description of the first one broken.
const char* module_invariant_failure(const ModuleContext* context);
