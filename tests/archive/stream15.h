// Hand-made 1.5 streams, token by token: Stream15 keeps a model of
// the decoder's adaptive state (its own self-sorting tables, averages, weights, flag bits and
// modes) and writes the bits that make the decoder produce each token asked for; Expected15
// keeps the bytes those tokens should give. Lengths with bonuses are the test's to state, so a
// test reads as its case. Tests only; single-threaded.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "archive/unpack15/code_sets.h"
#include "archive_fixture.h"

class Stream15 {
 public:
  Stream15() {
    for (unsigned i = 0; i < 256; ++i) {
      literals.entries[i] = static_cast<std::uint16_t>(i << 8);
      far.entries[i] = static_cast<std::uint16_t>(i << 8);
      flags.entries[i] = static_cast<std::uint16_t>(((256 - i) & 0xFF) << 8);
      near[i] = static_cast<std::uint8_t>(i);
    }
    renorm(far);
    next_member();
  }

  // A new member of a solid chain: the flag byte, raw mode and the repeat count start again;
  // finish() the one before first.
  void next_member() {
    repeatCount = 0;
    raw = false;
    open_flag_byte();
    flagsLeft = 8;
  }

  bool raw_mode() const { return raw; }
  unsigned alt_short() const { return altShort; }

  void literal(std::uint8_t byte) {
    if (!raw) token_flags(false);
    const unsigned place = find(literals, byte);
    number(literal_set(), raw ? place + 1 : place);
    if (!raw) {
      if (literalRun >= 16 && flagsLeft == 0) raw = true;
      ++literalRun;
    }
    avgLiteral += place;
    avgLiteral -= avgLiteral >> 8;
    weightLiteral += 16;
    if (weightLiteral > 0xFF) {
      weightLiteral = 0x90;
      weightMatch >>= 1;
    }
    bump(literals, place, true);
  }

  // Raw mode's escape, then a copy of 3 or 4 bytes at distance (below 0x2000), or the exit.
  void raw_copy(std::uint32_t length, std::uint32_t distance) {
    ASSERT_TRUE(raw && (length == 3 || length == 4) && distance < 0x2000);
    number(literal_set(), 0);
    bits(length == 4 ? 1 : 0, 2);
    number(unpack15::kPlace2Table, distance >> 5);
    bits(distance & 31, 5);
  }
  void raw_exit() {
    ASSERT_TRUE(raw);
    number(literal_set(), 0);
    bits(1, 1);
    raw = false;
    literalRun = 0;
  }

  // Short codes 0 to 8: a match of k + 2 bytes at distance (1 to 256), found in the near table.
  void near_match(unsigned k, std::uint32_t distance) {
    ASSERT_TRUE(k <= 8 && distance >= 1 && distance <= 256);
    short_code(k);
    avgShort += k;
    avgShort -= avgShort >> 4;
    unsigned place = 0;
    while (near[place] != distance - 1) ++place;
    number(unpack15::kPlace2Table, place);
    if (place > 0) std::swap(near[place], near[place - 1]);
  }
  // Short code 9 (the last match again), or once it came twice in a row, the repeat bit.
  void repeat() {
    token_flags(true);
    if (repeatCount == 2) {
      bits(1, 1);
      return;
    }
    code(9);
    ++repeatCount;
  }
  // Short codes 10 to 13: the ring's last distance (10) to its fourth (13), with a length code.
  void old_distance(unsigned k, unsigned length_code) {
    ASSERT_TRUE(k >= 10 && k <= 13 && length_code <= 255);
    short_code(k);
    number(unpack15::kLengthATable, length_code);
    if (k == 10 && length_code == 255) altShort ^= 1;
  }
  void switch_short() { old_distance(10, 255); }
  // Short code 14 (the alternative form only): a length code and a distance of 0x8000 or more.
  void far_short(unsigned length_code, std::uint32_t distance) {
    ASSERT_TRUE(altShort == 1 && distance >= 0x8000 && distance <= 0xFFFF);
    short_code(14);
    number(unpack15::kLengthBTable, length_code);
    bits(distance & 0x7FFF, 15);
  }
  // A long match: a length code (0 to 255) and a distance below 0x8000.
  void long_match(unsigned length_code, std::uint32_t distance) {
    ASSERT_TRUE(length_code <= 255 && distance < 0x8000);
    token_flags(false, true);
    literalRun = 0;
    weightMatch += 16;
    if (weightMatch > 0xFF) {
      weightMatch = 0x90;
      weightLiteral >>= 1;
    }
    if (avgLong >= 122) {
      number(unpack15::kLengthBTable, length_code);
    } else if (avgLong >= 64) {
      number(unpack15::kLengthATable, length_code);
    } else if (length_code < 8) {
      bits(1, length_code + 1);  // leading zeros, then a one
    } else {
      bits(length_code, 16);
    }
    avgLong += length_code;
    avgLong -= avgLong >> 5;
    const unsigned place = find(far, distance >> 7);
    number(unpack15::kPlaceTables[avgFar > 0x28FF ? 2 : avgFar > 0x6FF ? 1 : 0], place);
    avgFar += place;
    avgFar -= avgFar >> 8;
    bump(far, place, false);
    bits(distance & 0x7F, 7);
  }

  // The member's packed bytes so far, flag bytes filled in (unused flag bits 0).
  Bytes finish() {
    Bytes out;
    std::uint64_t acc = 0;
    unsigned count = 0;
    const auto put = [&](std::uint32_t value, unsigned n) {
      acc = acc << n | value;
      count += n;
      while (count >= 8) {
        out.push_back(static_cast<std::uint8_t>(acc >> (count - 8)));
        count -= 8;
      }
    };
    for (const Item& item : items) {
      if (item.flagByte < 0) {
        put(item.value, item.count);
        continue;
      }
      const unsigned place = find(flags, flagBytes[static_cast<std::size_t>(item.flagByte)]);
      const auto [value, n] = code_of(unpack15::kPlace2Table, place);
      put(value, n);
      bump(flags, place, false);
    }
    if (count > 0) put(0, 8 - count);
    items.clear();
    flagBytes.clear();
    return out;
  }

 private:
  struct Table {
    std::array<std::uint16_t, 256> entries{};
    std::array<std::uint16_t, 256> next{};
  };
  struct Item {
    std::uint32_t value;
    unsigned count;
    int flagByte;  // -1: bits; else the index of a flag byte written here
  };

  static void renorm(Table& t) {
    for (unsigned i = 0; i < 256; ++i) t.entries[i] = static_cast<std::uint16_t>((t.entries[i] & 0xFF00) | (7 - i / 32));
    for (unsigned c = 0; c < 256; ++c) t.next[c] = static_cast<std::uint16_t>(c < 7 ? (7 - c) * 32 : 0);
  }
  static void bump(Table& t, unsigned place, bool literal_rule) {
    for (;;) {
      std::uint16_t e = t.entries[place];
      const unsigned to = t.next[e & 0xFF]++;
      ++e;
      if (literal_rule ? (e & 0xFF) <= 0xA1 : (e & 0xFF) != 0) {
        t.entries[place] = t.entries[to];
        t.entries[to] = e;
        return;
      }
      renorm(t);
    }
  }
  static unsigned find(const Table& t, unsigned symbol) {
    unsigned place = 0;
    while ((t.entries[place] >> 8) != symbol) ++place;
    return place;
  }
  // The bits that read as value from a code set: (bits, count).
  static std::pair<std::uint32_t, unsigned> code_of(const unpack15::NumberTable& table, unsigned value) {
    for (unsigned top = 0; top < table.size(); ++top) {
      if ((table[top] >> 4) != value) continue;
      const unsigned n = table[top] & 15;
      return {top >> (12 - n), n};
    }
    ADD_FAILURE() << "no code for " << value;
    return {0, 0};
  }

  void bits(std::uint32_t value, unsigned count) { items.push_back({value, count, -1}); }
  void number(const unpack15::NumberTable& table, unsigned value) {
    const auto [code, n] = code_of(table, value);
    bits(code, n);
  }
  const unpack15::NumberTable& literal_set() const {
    const std::uint32_t a = avgLiteral;
    return unpack15::kPlaceTables[a > 0x75FF ? 4 : a > 0x5DFF ? 3 : a > 0x35FF ? 2 : a > 0x0DFF ? 1 : 0];
  }

  void open_flag_byte() {
    items.push_back({0, 0, static_cast<int>(flagBytes.size())});
    flagBytes.push_back(0);
    flagBitsUsed = 0;
  }
  void flag(bool bit) {
    if (--flagsLeft < 0) {
      open_flag_byte();
      flagsLeft = 7;
    }
    if (bit) flagBytes.back() |= 0x80u >> flagBitsUsed;
    ++flagBitsUsed;
  }
  // 1: a literal or a long match, as the weights choose; 01: the other; 00: a short match.
  void token_flags(bool short_match, bool long_match = false) {
    ASSERT_FALSE(raw);
    if (short_match) {
      flag(false);
      flag(false);
      literalRun = 0;
      return;
    }
    const bool long_first = weightMatch > weightLiteral;
    if (long_match != long_first) flag(false);
    flag(true);
  }
  // Short code k in the form the averages pick, after the repeat bit when one is due.
  void code(unsigned k) {
    const unpack15::ShortTable& table = unpack15::kShortTables[avgShort >= 37][altShort];
    for (unsigned byte = 0; byte < 256; ++byte) {
      if ((table[byte] >> 4) != k) continue;
      const unsigned n = table[byte] & 15;
      bits(byte >> (8 - n), n);
      return;
    }
    ADD_FAILURE() << "short code " << k << " cannot be written now";
  }
  void short_code(unsigned k) {
    token_flags(true);
    if (repeatCount == 2) bits(0, 1);
    code(k);
    repeatCount = 0;
  }

  Table literals, far, flags;
  std::array<std::uint8_t, 256> near{};
  std::uint32_t avgLiteral = 0x3500, avgFar = 0, avgShort = 0, avgLong = 0;
  std::uint32_t weightLiteral = 0x80, weightMatch = 0x80;
  std::uint32_t literalRun = 0, altShort = 0, repeatCount = 0;
  bool raw = false;
  int flagsLeft = 0;
  unsigned flagBitsUsed = 0;
  std::vector<Item> items;
  std::vector<std::uint8_t> flagBytes;
};

// The bytes a stream should give: literals, and copies that may overlap what they write.
struct Expected15 {
  Bytes bytes;
  void literal(std::uint8_t b) { bytes.push_back(b); }
  void copy(std::uint32_t distance, std::uint32_t length) {
    for (std::uint32_t i = 0; i < length; ++i) bytes.push_back(bytes[bytes.size() - distance]);
  }
};
