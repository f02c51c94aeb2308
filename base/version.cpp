// The version text (see version.h), from the header that the build writes.
#include "base/version.h"

#include "quorrbal_version.h"

const char* quorrbal_version() { return QUORRBAL_VERSION_TEXT; }
