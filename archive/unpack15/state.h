// The 1.5 decoder's state between pieces and members (everything but the
// window), and the upkeep of its self-sorting tables. The decoder's own header
// (unpack15/unpack15.cpp); plain values, on the thread of the operation.
#pragma once

#include <array>
#include <cstdint>

namespace unpack15 {

// A self-sorting table: 256 places, each entry the symbol in its high byte and a use counter
// in its low byte. A used entry moves up to the place next[counter] names (which then moves
// on by one) and swaps with the entry there, so frequent symbols climb to the short codes.
struct SortingTable {
  std::array<std::uint16_t, 256> entries;
  std::array<std::uint16_t, 256> next;
};

// Counters 7 for places 0 to 31, 6 for 32 to 63 ... 0 for 224 to 255; next[c] the first place
// of counter c.
inline void renormalise(SortingTable& table) {
  for (unsigned i = 0; i < 256; ++i) table.entries[i] = static_cast<std::uint16_t>((table.entries[i] & 0xFF00) | (7 - i / 32));
  for (unsigned c = 0; c < 256; ++c) table.next[c] = static_cast<std::uint16_t>(c < 7 ? (7 - c) * 32 : 0);
}

// Counts a use of the entry at place (0 to 255) and moves it up; returns the entry as it is
// now. The literal table renormalises once a counter would pass 0xA1, the others when it
// would wrap to 0. next[c] never passes 256 between renormalisations (each entry holds a
// given counter once), so the place it names is below 256; the mask keeps that true by
// construction as well.
template <bool kLiteralRule>
inline std::uint16_t count_use(SortingTable& table, unsigned place) {
  for (;;) {
    std::uint16_t entry = table.entries[place];
    const unsigned to = table.next[entry & 0xFF]++ & 0xFF;
    ++entry;
    if (kLiteralRule ? (entry & 0xFF) <= 0xA1 : (entry & 0xFF) != 0) {
      table.entries[place] = table.entries[to];
      table.entries[to] = entry;
      return entry;
    }
    renormalise(table);
  }
}

// The words that change with every token; kept apart so that the main loop can hold them
// in registers for a piece.
struct Words {
  std::uint32_t pos;          // the window's write position (16 bits)
  std::uint64_t made;         // bytes written to the window since the chain began
  std::uint32_t avgLiteral;   // picks the literal code set
  std::uint32_t avgFar;       // picks the long distances' code set
  std::uint32_t avgShort;     // picks the short matches' code
  std::uint32_t avgLong;      // picks the long matches' length code
  std::uint32_t avgAux;       // steers farLimit
  std::uint32_t farLimit;     // the distance from which matches grow by one
  std::uint32_t weightLiteral, weightMatch;  // literal against long match
  std::uint32_t literalRun;   // literals since the last match
  std::uint32_t altShort;     // the short codes' alternative form (0 or 1)
  std::uint32_t oldIndex;     // next slot of the distance ring
  std::uint32_t lastDistance, lastLength;
  // Reset by every member, solid or not:
  std::uint32_t repeatCount;  // short code 9 in a row
  std::uint32_t flagByte;     // its top bit is the next flag
  int flagsLeft;              // flag bits left in flagByte
  bool rawMode;               // literals only, until an escape says otherwise
};

struct Unpack15State {
  SortingTable literals, farHigh, flags;
  std::array<std::uint8_t, 256> near;  // short distances less one (swaps, no counters)
  std::array<std::uint32_t, 4> old;    // the last four distances
  Words words;
};

inline void reset_member_words(Words& w) {
  w.repeatCount = 0;
  w.flagByte = 0;
  w.flagsLeft = 0;
  w.rawMode = false;
}

inline void reset_state(Unpack15State& s) {
  for (unsigned i = 0; i < 256; ++i) {
    s.literals.entries[i] = static_cast<std::uint16_t>(i << 8);
    s.farHigh.entries[i] = static_cast<std::uint16_t>(i << 8);
    s.flags.entries[i] = static_cast<std::uint16_t>(((256 - i) & 0xFF) << 8);
    s.near[i] = static_cast<std::uint8_t>(i);
  }
  s.literals.next.fill(0);
  s.flags.next.fill(0);
  renormalise(s.farHigh);
  s.old.fill(0xFFFFFFFF);
  Words& w = s.words;
  w = Words{};
  w.avgLiteral = 0x3500;
  w.farLimit = 0x2001;
  w.weightLiteral = w.weightMatch = 0x80;
  w.lastDistance = 0xFFFFFFFF;
  reset_member_words(w);
}

}  // namespace unpack15
