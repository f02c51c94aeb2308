// The XM module loader.
#pragma once

#include "module/hooks.h"
#include "module/module.h"

// Called by module_context_create on a freshly zeroed context: reads one XM module through
// the reader and fills the context. Returns 1 when the module loaded, 0 when the stream is not
// an XM module or the module is unusable (see module/xm_load.cpp for what is refused). On 0
// the context may be partly filled; module_context_free releases any partial state.
int xm_load(ModuleContext* context, Reader* reader);

// The most that one load allocates for sample data: twice the stream's size plus this
// allowance, so that a truncated module can still give its missing frames as silence while a
// small file cannot claim gigabytes. Patterns and instruments are bounded by the format's
// own limits (256 patterns of 256 rows x 32 channels, 128 instruments).
inline constexpr std::size_t kXmSampleAllowanceBytes = std::size_t{8} << 20;
