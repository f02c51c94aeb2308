// Member names to UTF-8: a table of stored name fields (8-bit names in
// code page 437, the Unicode form with each of its codes, runs, fallbacks, Unix names valid and
// not) and buffers too small; hostile fields give valid UTF-8 inside the buffer; and the
// corpus's Cyrillic name.
#include <gtest/gtest.h>

#include <filesystem>

#include "archive/format/names.h"
#include "archive_fixture.h"
#include "support/corpus.h"

namespace {

// Host codes passed to member_name_utf8: the table expects code page 437 for the 8-bit names from
// 0 and 2, and a UTF-8 check for names from 3.
constexpr std::uint8_t kDos = 0, kWindows = 2, kUnix = 3;

// Gives the converter buffer chars of a vector one char longer, all prefilled with '#', so a write
// past the end shows as a changed last char. Example: a buffer of 6 leaves 5 bytes before the
// terminator, so "тест.txt" stops at "те" (2 + 2 bytes), since "с" would reach 6.
std::string name_of(const Bytes& stored, std::uint16_t flags, std::uint8_t host, std::size_t buffer = 256) {
  std::vector<char> out(buffer + 1, '#');  // one guard byte
  const std::size_t length = member_name_utf8(stored, flags, host, std::span(out).first(buffer));
  EXPECT_EQ(out[buffer], '#') << "wrote past the buffer";
  // With no buffer there is no room for a terminator; a nonzero length returns a marker that can
  // never equal an expected name, so the case fails visibly.
  if (buffer == 0) return length == 0 ? "" : "(length without a buffer)";
  // The length must stay strictly below the buffer so that out[length] lies inside it and holds
  // the terminating zero.
  EXPECT_LT(length, buffer);
  EXPECT_EQ(out[length], '\0');
  return std::string(out.data(), length);
}

// The 8-bit name, a zero, then the Unicode form.
Bytes both_forms(const std::string& plain, const Bytes& encoded) {
  // Example: both_forms("ab", {0x00, 0xC0, 0x05, 'c'}) gives the seven bytes 'a', 'b', 0, 0x00,
  // 0xC0, 0x05, 'c'.
  Bytes field = bytes_of(plain);
  field.push_back(0);
  field.insert(field.end(), encoded.begin(), encoded.end());
  return field;
}

// shows is streamed on a mismatch to name the failing row; only the last three rows override the
// 256-byte buffer.
struct NameCase {
  const char* shows;
  Bytes stored;
  std::uint16_t flags;
  std::uint8_t host;
  std::string expected;
  std::size_t buffer = 256;
};

// Rows without MEMBER_UNICODE_NAME expect only the bytes before the first zero, even when a
// Unicode form follows it.
const NameCase kNameCases[] = {
    {"plain ASCII, separators kept", bytes_of("DIR\\FILE.TXT"), 0, kDos, "DIR\\FILE.TXT"},
    {"code page 437 from DOS", {0x80, 'x', 0xE1, 0xFF, 0xB0}, 0, kDos, "Çxß\u00A0░"},
    {"code page 437 from Windows", {0x9B, 0xAB}, 0, kWindows, "¢½"},
    {"the 8-bit name ends at a zero without the flag", both_forms("abc", {0x04, 0x55, 0x42}), 0, kDos, "abc"},
    {"the Unicode form: code 1 (the high byte) and a run",
     both_forms("????.txt", {0x04, 0x55, 0x42, 0x35, 0x41, 0x42, 0xC0, 0x02}), MEMBER_UNICODE_NAME, kDos,
     "тест.txt"},
    {"each code: 0, 2, a run with a fix, 1, a plain run",
     both_forms("A?abc?xy", {0x04, 0x2D, 0x41, 0xAC, 0x20, 0x81, 0xCF, 0x42, 0xC0, 0x00}), MEMBER_UNICODE_NAME,
     kDos, "A€абвтxy"},
    {"a run past the 8-bit name stops there; the codes go on",
     both_forms("ab", {0x00, 0xC0, 0x05, 'c'}), MEMBER_UNICODE_NAME, kDos, "abc"},
    {"a pair of surrogates, then one alone",
     both_forms("????", {0x00, 0xAA, 0x3D, 0xD8, 0x00, 0xDE, 0x3D, 0xD8, 'z', 0x00}), MEMBER_UNICODE_NAME, kDos,
     "\U0001F600\uFFFDz"},
    {"a unit 0: the 8-bit name", both_forms("\x8E.TXT", {0x00, 0x00, 'a', 0x00}), MEMBER_UNICODE_NAME, kDos,
     "Ä.TXT"},
    {"a Unicode form of nothing: the 8-bit name", both_forms("NAME", {}), MEMBER_UNICODE_NAME, kDos, "NAME"},
    {"a code cut short ends the form", both_forms("ab", {0x00, 0x20, 'a', 0x62}), MEMBER_UNICODE_NAME, kDos, "a"},
    {"valid UTF-8 from Unix is kept", bytes_of("тест/ünï.txt"), 0, kUnix, "тест/ünï.txt"},
    {"invalid UTF-8 from Unix: each bad byte read as code page 437",
     {0xC3, 0x28, 0xC0, 0xAF, 0xED, 0xA0, 0x80, 0xF4, 0x90, 0x80, 0x80, 'k', 0xE2, 0x82}, 0, kUnix,
     "├(└»φáÇ⌠ÉÇÇkΓé"},
    {"cut at a character boundary", both_forms("????.txt", {0x04, 0x55, 0x42, 0x35, 0x41, 0x42, 0xC0, 0x02}),
     MEMBER_UNICODE_NAME, kDos, "те", 6},
    {"a buffer of one byte", bytes_of("abc"), 0, kDos, "", 1},
    {"no buffer", bytes_of("abc"), 0, kDos, "", 0},
};

// Every row goes through name_of, so its guard-byte and terminator checks run for each case as
// well.
TEST(MemberNames, TableOfStoredNames) {
  for (const NameCase& c : kNameCases) {
    EXPECT_EQ(name_of(c.stored, c.flags, c.host, c.buffer), c.expected) << c.shows;
  }
}

// True for well-formed UTF-8 without a zero byte.
bool valid_utf8(const std::string& text) {
  // Returns false on a zero byte, a bad lead byte, a sequence cut off by the end of the text, or a
  // continuation byte that is not 10xxxxxx.
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    // Leads 0x80 to 0xC1 and above 0xF4 get length 0 and are rejected: 0xC0 and 0xC1 could only
    // start overlong forms. Example: lead 0xE2 gives length 3.
    const std::size_t length = lead == 0 ? 0 : lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    // 0x7F >> length keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3F);
    }
    // The smallest code each length may carry, so overlong forms fail; E0 80 80 decodes to 0,
    // below 0x800. ED A0 80 gives 0xD800 and fails as a surrogate.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// Example: seed 3 gives a 3-byte field whose byte 0 becomes zero, with the flag set, host 3 and a
// 4-byte buffer. Hosts run 0 to 6, beyond the three named ones. ASSERT stops at the first bad seed
// and reports it.
TEST(MemberNames, HostileFieldsGiveValidUtf8InsideTheBuffer) {
  for (unsigned seed = 0; seed < 3000; ++seed) {
    Bytes field = random_bytes(seed % 60, seed);
    if (seed % 3 == 0 && !field.empty()) field[seed % field.size()] = 0;  // a Unicode form
    const auto flags = static_cast<std::uint16_t>(seed % 2 ? MEMBER_UNICODE_NAME : 0);
    const std::string name = name_of(field, flags, static_cast<std::uint8_t>(seed % 7), 1 + seed % 40);
    ASSERT_TRUE(valid_utf8(name)) << "seed " << seed;
  }
}

TEST(MemberNames, TheCorpusCyrillicNameHasItsUnicodeForm) {
  const auto path = std::filesystem::path(QUORRBAL_CORPUS_DIR) / "rar/v13-20/sharpcompress__Rar2.rar";
  // The corpus is optional, so the test is skipped when the file is absent rather than failed.
  if (!std::filesystem::is_regular_file(path)) SKIP_WITHOUT_CORPUS("sharpcompress__Rar2.rar in the corpus");
  std::vector<std::string> names;
  // Collects each member's converted name in archive order; the expected list keeps the stored
  // backslash separators.
  for (const Streamed& member : read_all(path.string().c_str())) names.push_back(member.utf8Name);
  EXPECT_EQ(names, (std::vector<std::string>{"exe", "jpg", "exe\\test.exe", "jpg\\test.jpg", "тест.txt"}));
}

}  // namespace
