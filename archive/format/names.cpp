// Member names to UTF-8 (see names.h): the Unicode form's decoder, the
// code page 437 table and the UTF-8 checks. Pure functions over spans.
#include "archive/format/names.h"

#include <algorithm>
#include <array>

namespace {

// >>utf-8 output

constexpr char32_t kReplacement = 0xFFFD;

// Appends code points while they fit with room for the final zero; once one does not fit,
// nothing more is taken, so a cut name ends at a character boundary.
class Utf8Out {
 public:
  explicit Utf8Out(std::span<char> buffer) : out(buffer) {}

  void put(char32_t c) {
    char bytes[4];
    const std::size_t count = encode(c, bytes);
    if (full || used + count >= out.size()) {
      full = true;
      return;
    }
    std::copy(bytes, bytes + count, out.begin() + static_cast<std::ptrdiff_t>(used));
    used += count;
  }
  // NUL-terminates and returns the length.
  std::size_t finish() {
    if (out.empty()) return 0;
    out[used] = '\0';
    return used;
  }

 private:
  static std::size_t encode(char32_t c, char* bytes) {
    const auto b = [](char32_t v) { return static_cast<char>(v); };
    if (c < 0x80) {
      bytes[0] = b(c);
      return 1;
    }
    if (c < 0x800) {
      bytes[0] = b(0xC0 | c >> 6);
      bytes[1] = b(0x80 | (c & 0x3F));
      return 2;
    }
    if (c < 0x10000) {
      bytes[0] = b(0xE0 | c >> 12);
      bytes[1] = b(0x80 | (c >> 6 & 0x3F));
      bytes[2] = b(0x80 | (c & 0x3F));
      return 3;
    }
    bytes[0] = b(0xF0 | c >> 18);
    bytes[1] = b(0x80 | (c >> 12 & 0x3F));
    bytes[2] = b(0x80 | (c >> 6 & 0x3F));
    bytes[3] = b(0x80 | (c & 0x3F));
    return 4;
  }

  std::span<char> out;
  std::size_t used = 0;
  bool full = false;
};

// >>code page 437

constexpr std::array<char16_t, 128> kCodePage437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

char32_t code_page_437(std::uint8_t byte) { return byte < 0x80 ? byte : kCodePage437High[byte - 0x80]; }

// >>utf-8 input

// The code point of the valid UTF-8 sequence at the start of bytes (not empty) and its length;
// length 0 when there is none: no overlong forms, no surrogates, nothing above U+10FFFF.
struct Sequence {
  char32_t code;
  std::size_t length;
};

Sequence utf8_sequence(std::span<const std::uint8_t> bytes) {
  const std::uint8_t lead = bytes[0];
  if (lead < 0x80) return {lead, 1};
  std::size_t length;
  char32_t code;
  std::uint8_t low = 0x80, high = 0xBF;  // the bounds of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {0, 0};
  }
  if (bytes.size() < length || bytes[1] < low || bytes[1] > high) return {0, 0};
  for (std::size_t i = 1; i < length; ++i) {
    if ((bytes[i] & 0xC0) != 0x80) return {0, 0};
    code = code << 6 | (bytes[i] & 0x3F);
  }
  return {code, length};
}

// >>the 8-bit name

void put_8bit_name(std::span<const std::uint8_t> name, std::uint8_t host_os, Utf8Out& out) {
  const bool dos_host = host_os <= 2;
  for (std::size_t i = 0; i < name.size();) {
    const Sequence sequence = dos_host ? Sequence{0, 0} : utf8_sequence(name.subspan(i));
    if (sequence.length == 0) {
      out.put(code_page_437(name[i]));
      ++i;
    } else {
      out.put(sequence.code);
      i += sequence.length;
    }
  }
}

// >>the unicode form

// The code units of the Unicode form, one at a time. encoded: the bytes after the zero;
// plain: the 8-bit name before it, which runs copy from.
class UnicodeUnits {
 public:
  UnicodeUnits(std::span<const std::uint8_t> plain, std::span<const std::uint8_t> encoded)
      : plain(plain), encoded(encoded) {
    if (!encoded.empty()) high = encoded[at++];
  }

  // The next unit; false once the input ends.
  bool next(std::uint16_t& unit) {
    for (;;) {
      if (runLeft > 0) {
        if (made < plain.size()) {
          --runLeft;
          const std::uint8_t byte = plain[made];
          unit = runWithHigh ? static_cast<std::uint16_t>(high << 8 | ((byte + runFix) & 0xFF)) : byte;
          ++made;
          return true;
        }
        runLeft = 0;  // a run past the 8-bit name stops there
      }
      if (!read_code(unit)) return false;
      if (runLeft == 0) {
        ++made;
        return true;
      }
    }
  }

 private:
  bool has(std::size_t count) const { return encoded.size() - at >= count; }

  // Reads the next code: a unit (true, runLeft 0), a run (true, runLeft set), or the end.
  bool read_code(std::uint16_t& unit) {
    if (codesLeft == 0) {
      if (!has(1)) return false;
      flagByte = encoded[at++];
      codesLeft = 4;
    }
    const unsigned code = flagByte >> 6;
    flagByte = static_cast<std::uint8_t>(flagByte << 2);
    --codesLeft;
    switch (code) {
      case 0:
      case 1:
        if (!has(1)) return false;
        unit = static_cast<std::uint16_t>((code == 1 ? high << 8 : 0) | encoded[at++]);
        return true;
      case 2:
        if (!has(2)) return false;
        unit = static_cast<std::uint16_t>(encoded[at] | encoded[at + 1] << 8);
        at += 2;
        return true;
      default: {
        if (!has(1)) return false;
        const std::uint8_t n = encoded[at++];
        runWithHigh = (n & 0x80) != 0;
        if (runWithHigh) {
          if (!has(1)) return false;
          runFix = encoded[at++];
        }
        runLeft = (n & 0x7F) + 2u;
        return true;
      }
    }
  }

  std::span<const std::uint8_t> plain, encoded;
  std::size_t at = 0;
  std::size_t made = 0;  // units so far
  std::uint8_t high = 0;
  std::uint8_t flagByte = 0;
  unsigned codesLeft = 0;
  unsigned runLeft = 0;
  std::uint8_t runFix = 0;
  bool runWithHigh = false;
};

// True when the form gives at least one unit and no unit 0.
bool usable(UnicodeUnits units) {
  std::uint16_t unit;
  bool any = false;
  while (units.next(unit)) {
    if (unit == 0) return false;
    any = true;
  }
  return any;
}

// UTF-16 to UTF-8; a surrogate without its partner becomes U+FFFD.
void put_units(UnicodeUnits units, Utf8Out& out) {
  std::uint16_t unit;
  bool more = units.next(unit);
  while (more) {
    const std::uint16_t current = unit;
    more = units.next(unit);
    if (current >= 0xD800 && current <= 0xDBFF && more && unit >= 0xDC00 && unit <= 0xDFFF) {
      out.put(0x10000 + ((char32_t{current} - 0xD800) << 10) + (unit - 0xDC00));
      more = units.next(unit);
    } else if (current >= 0xD800 && current <= 0xDFFF) {
      out.put(kReplacement);
    } else {
      out.put(current);
    }
  }
}

}  // namespace

std::size_t member_name_utf8(std::span<const std::uint8_t> stored, std::uint16_t flags, std::uint8_t host_os,
                             std::span<char> out) {
  Utf8Out text(out);
  const auto zero = std::find(stored.begin(), stored.end(), std::uint8_t{0});
  const std::span<const std::uint8_t> plain(stored.begin(), zero);
  if ((flags & MEMBER_UNICODE_NAME) && zero != stored.end()) {
    const UnicodeUnits units(plain, std::span<const std::uint8_t>(zero + 1, stored.end()));
    if (usable(units)) {
      put_units(units, text);
      return text.finish();
    }
  }
  put_8bit_name(plain, host_os, text);
  return text.finish();
}
