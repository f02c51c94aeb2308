// A member's stored name turned into a valid UTF-8 file name. The header
// may carry the name twice (flag MEMBER_UNICODE_NAME and a zero byte inside the name field):
// an 8-bit name before the zero, and after it the same name in 16-bit code units, packed
// against the 8-bit one. Without that form, the 8-bit name is in the writer's code page:
// DOS code page 437 for hosts 0 to 2 (DOS, OS/2, Windows); for other hosts (Unix, Mac, BeOS
// and unknown ones) it is kept when it is valid UTF-8, and each byte that does not begin a
// valid UTF-8 sequence is read as code page 437.
//
// Trust model: the name field is hostile. Every byte read is inside the span given, the
// output never passes the buffer given (a name that does not fit is cut at a character
// boundary), and whatever the bytes, the result is valid UTF-8 without a zero byte. Separators
// and path components are the caller's business ("\" and "/" come through as they are). No
// state, nothing allocated; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "archive/format/blocks.h"  // MEMBER_UNICODE_NAME: the name field may hold both forms

// Lister and extractor, for each member: writes the name for stored (the whole name field),
// flags (the member header's) and host_os into out, NUL-terminated, and returns its length in
// bytes (at most out.size() - 1; 0 when out is empty).
std::size_t member_name_utf8(std::span<const std::uint8_t> stored, std::uint16_t flags, std::uint8_t host_os,
                             std::span<char> out);
