// The Windows back-end's clock: the system's millisecond tick count (from boot, wrapping
// after about 49.7 days) and Sleep. Any thread.
#include "platform/clock.h"
#include "platform/win32/internal.h"

std::uint32_t platform_tick_count() { return GetTickCount(); }

void platform_sleep(std::uint32_t ms) { Sleep(ms); }
