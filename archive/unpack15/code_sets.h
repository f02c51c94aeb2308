// The fixed codes of the 1.5 decoder, as lookup tables made at compile
// time: the seven code sets that read a number (a length or a table place) from the next bits,
// and the two prefix codes of the short matches. The decoder's own header (and the tests'
// stream writer); plain constants, any thread.
//
// A code set is {first, limit[], base[]}: with v the next 16 bits (low four cleared), the code
// length n is first plus the count of limits at or below v, and the number is
// ((v - the limit before) >> (16 - n)) + base[n]. Every limit list ends in 0xFFFF, so n is at
// most 12 and the number depends only on v >> 4: one 4096-entry table per set gives the
// number and its length at once. The tables keep the top value 256 of the place sets unmasked;
// each caller masks or rejects it.
#pragma once

#include <array>
#include <cstdint>

namespace unpack15 {

struct CodeSet {
  unsigned first;
  std::array<std::uint16_t, 11> limit;  // padded with 0xFFFF
  std::array<std::uint8_t, 13> base;
};

inline constexpr CodeSet kLengthA = {
    2, {0x8000, 0xA000, 0xC000, 0xD000, 0xE000, 0xEA00, 0xEE00, 0xF000, 0xF200, 0xF200, 0xFFFF},
    {0, 0, 0, 2, 3, 5, 7, 11, 16, 20, 24, 32, 32}};
inline constexpr CodeSet kLengthB = {
    3, {0xA000, 0xC000, 0xD000, 0xE000, 0xEA00, 0xEE00, 0xF000, 0xF200, 0xF240, 0xFFFF, 0xFFFF},
    {0, 0, 0, 0, 5, 7, 9, 13, 18, 22, 26, 34, 36}};
inline constexpr CodeSet kPlace0 = {
    4, {0x8000, 0xC000, 0xE000, 0xF200, 0xF200, 0xF200, 0xF200, 0xF200, 0xFFFF, 0xFFFF, 0xFFFF},
    {0, 0, 0, 0, 0, 8, 16, 24, 33, 33, 33, 33, 33}};
inline constexpr CodeSet kPlace1 = {
    5, {0x2000, 0xC000, 0xE000, 0xF000, 0xF200, 0xF200, 0xF7E0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
    {0, 0, 0, 0, 0, 0, 4, 44, 60, 76, 80, 80, 127}};
inline constexpr CodeSet kPlace2 = {
    5, {0x1000, 0x2400, 0x8000, 0xC000, 0xFA00, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
    {0, 0, 0, 0, 0, 0, 2, 7, 53, 117, 233, 0, 0}};
inline constexpr CodeSet kPlace3 = {
    6, {0x0800, 0x2400, 0xEE00, 0xFE80, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
    {0, 0, 0, 0, 0, 0, 0, 2, 16, 218, 251, 0, 0}};
inline constexpr CodeSet kPlace4 = {
    8, {0xFF00, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0}};

// Entry for the next bits' top twelve: number << 4 | code length.
using NumberTable = std::array<std::uint16_t, 4096>;

constexpr NumberTable make_number_table(const CodeSet& set) {
  NumberTable table{};
  for (unsigned top = 0; top < table.size(); ++top) {
    const unsigned v = top << 4;
    unsigned i = 0;
    while (set.limit[i] <= v) ++i;
    const unsigned length = set.first + i;
    const unsigned number = ((v - (i > 0 ? set.limit[i - 1] : 0u)) >> (16 - length)) + set.base[length];
    table[top] = static_cast<std::uint16_t>(number << 4 | length);
  }
  return table;
}

// The five place sets in the order the literal average picks them (see literal_set).
inline constexpr std::array<NumberTable, 5> kPlaceTables = {
    make_number_table(kPlace0), make_number_table(kPlace1), make_number_table(kPlace2),
    make_number_table(kPlace3), make_number_table(kPlace4)};
inline constexpr NumberTable kLengthATable = make_number_table(kLengthA);
inline constexpr NumberTable kLengthBTable = make_number_table(kLengthB);
inline constexpr const NumberTable& kPlace2Table = kPlaceTables[2];

// The two prefix codes of the short matches, over the 8 bits after the optional repeat bit:
// code k matches when the top kLength[k] bits equal those of kPrefix[k]; the first match in
// order of k counts. The alternative form (the switch of code 10) makes code 1 of set 1 and
// code 3 of set 2 four bits long, which opens set 1's code 14.
struct ShortCode {
  std::array<std::uint8_t, 15> length;
  std::array<std::uint8_t, 15> prefix;
};
inline constexpr ShortCode kShortSet1 = {{1, 3, 4, 4, 5, 6, 7, 8, 8, 4, 4, 5, 6, 6, 4},
                                         {0x00, 0xA0, 0xD0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF, 0xC0, 0x80, 0x90,
                                          0x98, 0x9C, 0xB0}};
inline constexpr ShortCode kShortSet2 = {{2, 3, 3, 3, 4, 4, 5, 6, 6, 4, 4, 5, 6, 6, 4},
                                         {0x00, 0x40, 0x60, 0xA0, 0xD0, 0xE0, 0xF0, 0xF8, 0xFC, 0xC0, 0x80, 0x90,
                                          0x98, 0x9C, 0xB0}};

// Entry for the next 8 bits: code << 4 | its length. Both codes are complete, so every byte
// finds a code.
using ShortTable = std::array<std::uint8_t, 256>;

constexpr ShortTable make_short_table(ShortCode code, unsigned alternative_code) {
  if (alternative_code < code.length.size()) code.length[alternative_code] = 4;
  ShortTable table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    unsigned k = 0;
    while (((byte ^ code.prefix[k]) >> (8 - code.length[k])) != 0) ++k;
    table[byte] = static_cast<std::uint8_t>(k << 4 | code.length[k]);
  }
  return table;
}

// Indexed [set 2 ? 1 : 0][alternative form]; set 2 serves once the short average is 37.
inline constexpr ShortTable kShortTables[2][2] = {
    {make_short_table(kShortSet1, 99), make_short_table(kShortSet1, 1)},
    {make_short_table(kShortSet2, 99), make_short_table(kShortSet2, 3)}};

}  // namespace unpack15
