// Volume names (see volume_names.h).
#include "archive/reader/volume_names.h"

#include <cctype>
#include <cstdio>

namespace {

// True when text from at on equals lower, ignoring the case of text only (lower must be lower
// case), and the match ends exactly at the end of text; so ("x.RAR", 2, "rar") holds but
// ("x.RARE", 2, "rar") does not.
bool ends_with_folded(const std::string& text, std::size_t at, const char* lower) {
  for (std::size_t i = 0; lower[i] != '\0'; ++i, ++at) {
    if (at >= text.size() || std::tolower(static_cast<unsigned char>(text[at])) != lower[i]) return false;
  }
  return at == text.size();
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

VolumeNames::VolumeNames(const std::string& given, bool new_naming) {
  const std::size_t dot = given.rfind('.');
  const std::size_t slash = given.find_last_of("/\\");
  // A dot counts as an extension only when it follows the last slash, so "v1.0/set" has no
  // extension.
  const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  if (new_naming && has_extension) {
    // NAME.partN.rar: the digits just before the extension, after "part".
    std::size_t start = dot;
    while (start > 0 && is_digit(given[start - 1])) --start;
    const std::size_t count = dot - start;
    // At most nine digits keep first within int, and start >= 5 keeps the substr inside the name.
    // Example: "set.part07.rar" gives stem "set.part", tail ".rar", first 7 and digits 2.
    if (count > 0 && count < 10 && start >= 5 && ends_with_folded(given.substr(start - 5, 5), 0, ".part")) {
      newScheme = true;
      stem = given.substr(0, start);
      tail = given.substr(dot);
      for (std::size_t i = start; i < dot; ++i) first = first * 10 + (given[i] - '0');
      digits = static_cast<int>(count);
      return;
    }
  }
  stem = has_extension ? given.substr(0, dot) : given;
  const std::string extension = has_extension ? given.substr(dot + 1) : "";
  upperCase = !extension.empty() && std::isupper(static_cast<unsigned char>(extension[0]));
  if (extension.size() == 3 && std::isalpha(static_cast<unsigned char>(extension[0])) && is_digit(extension[1]) &&
      is_digit(extension[2])) {
    // Letters from r on count hundreds: .r00 is 1, .r99 is 100, and .s05 is 1 + 100 + 5 = 106. A
    // letter before r leaves first at 0, as for .rar.
    const int letter = std::tolower(static_cast<unsigned char>(extension[0])) - 'r';
    if (letter >= 0) first = 1 + letter * 100 + (extension[1] - '0') * 10 + (extension[2] - '0');
    return;
  }
  if (has_extension && !ends_with_folded(extension, 0, "rar")) stem = given;  // NAME.bin -> NAME.bin.r00
}

std::string VolumeNames::after(int after) const {
  const int number = first + after;
  char text[24];
  if (newScheme) {
    std::snprintf(text, sizeof text, "%0*d", digits, number);
    return stem + text + tail;
  }
  // The inverse of the count in the constructor: number 106 gives letter 1 and ".s05", while
  // numbers above 900 would need a letter past z.
  const int letter = (number - 1) / 100;
  if (number < 1 || letter > 'z' - 'r') return {};
  const char base = upperCase ? 'R' : 'r';
  std::snprintf(text, sizeof text, ".%c%02d", base + letter, (number - 1) % 100);
  return stem + text;
}
