// The 1.5 decoder's tokens and main loop, and the pieces it hands out (see
// unpack15.h for the calls and the trust model).
//
// Speed: a piece runs in a Decoder that holds the changing words (Words) as locals, so they
// stay in registers while bytes go into the window; the tables stay in the state. Every code
// set is read with one lookup (code_sets.h). The input is refilled at the top of each pass
// and after each flag byte: a pass then needs at most 37 of the 56 bits a refill guarantees.
#include "archive/unpack15/unpack15.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "archive/unpack15/code_sets.h"
#include "archive/unpack15/state.h"

namespace unpack15 {
namespace {

constexpr std::uint32_t kWindowMask = Unpacker15::kWindowSize - 1;
// The longest token: a long match of length code 255, plus 3, plus both bonuses (1 and 8).
constexpr std::uint32_t kLongestToken = 255 + 3 + 1 + 8;
// A piece stops before it could overwrite its own first byte.
constexpr std::uint64_t kPieceLimit = Unpacker15::kWindowSize - kLongestToken;

class Decoder {
 public:
  Decoder(Unpack15State& state, std::uint8_t* window, BitInput& input)
      : s(state), w(state.words), win(window), in(input) {}
  // The words go back into the state.
  void finish() { s.words = w; }

  // The member's first flag byte (eight flags to use).
  void first_flags() {
    in.refill();
    read_flags();
    w.flagsLeft = 8;
  }

  // Tokens until the window holds bytes up to made == target, the input runs out or a fault.
  // Each token's code is called from one place only, so that it all inlines here.
  void run(std::uint64_t target) {
    while (w.made < target) {
      in.refill();
      const Token token = next_token();
      if (fault || in.overrun()) {
        fault = true;
        break;
      }
      switch (token) {
        case Token::literal: literal(); break;
        case Token::long_match: long_match(); break;
        case Token::short_match: short_match(); break;
      }
    }
  }

  bool fault = false;

 private:
  enum class Token { literal, long_match, short_match };

  // The flags pick the token: 1 a literal or a long match, as the weights choose; 01 the other
  // of the two; 00 a short match. Raw mode reads literals only. A bad flag byte is a fault.
  Token next_token() {
    if (w.rawMode) return Token::literal;
    const bool long_first = w.weightMatch > w.weightLiteral;
    if (take_flag()) return long_first ? Token::long_match : Token::literal;
    if (take_flag()) return long_first ? Token::literal : Token::long_match;
    return Token::short_match;
  }

  bool take_flag() {
    if (--w.flagsLeft < 0) {
      read_flags();
      w.flagsLeft = 7;
      in.refill();
    }
    const bool flag = (w.flagByte & 0x80) != 0;
    w.flagByte <<= 1;
    return flag;
  }

  unsigned number(const NumberTable& table) {
    const std::uint16_t entry = table[in.peek16() >> 4];
    in.skip(entry & 15);
    return entry >> 4;
  }

  void read_flags() {
    const unsigned place = number(kPlace2Table);
    if (place > 255) {  // hostile data, or a wrong password
      fault = true;
      w.flagByte = 0;
      return;
    }
    w.flagByte = count_use<false>(s.flags, place) >> 8;
  }

  void put(std::uint8_t byte) {
    win[w.pos] = byte;
    w.pos = (w.pos + 1) & kWindowMask;
    ++w.made;
  }

  void push(std::uint32_t distance, std::uint32_t length) {
    s.old[w.oldIndex] = distance;
    w.oldIndex = (w.oldIndex + 1) & 3;
    w.lastDistance = distance;
    w.lastLength = length;
  }

  // Copies length bytes from distance back. A distance of 0, or one that reaches before the
  // first byte of the chain (or past the window), is a fault: valid data never makes one.
  void copy(std::uint32_t distance, std::uint32_t length) {
    if (length == 0) return;
    if (distance - 1 >= std::min<std::uint64_t>(w.made, Unpacker15::kWindowSize)) {
      fault = true;
      return;
    }
    const std::uint32_t from = (w.pos - distance) & kWindowMask;
    if (from + length <= Unpacker15::kWindowSize && w.pos + length <= Unpacker15::kWindowSize) {
      std::uint8_t* to = win + w.pos;
      const std::uint8_t* source = win + from;
      if (length > 32 && distance >= length) {
        std::memmove(to, source, length);  // the source is ahead only after a wrap
      } else {
        for (std::uint32_t i = 0; i < length; ++i) to[i] = source[i];  // may repeat bytes just made
      }
    } else {
      for (std::uint32_t i = 0; i < length; ++i) win[(w.pos + i) & kWindowMask] = win[(from + i) & kWindowMask];
    }
    w.pos = (w.pos + length) & kWindowMask;
    w.made += length;
  }

  const NumberTable& literal_set() const {
    const std::uint32_t a = w.avgLiteral;
    return kPlaceTables[a > 0x75FF ? 4 : a > 0x5DFF ? 3 : a > 0x35FF ? 2 : a > 0x0DFF ? 1 : 0];
  }

  void literal() {
    unsigned place = number(literal_set());
    if (w.rawMode) {
      if (place == 0) {
        raw_escape();
        return;
      }
      --place;  // raw mode's place 0 is the escape
    } else {
      place &= 0xFF;
      // Test first, then count: raw mode starts with the 17th literal in a row that ends a
      // flag byte.
      if (w.literalRun >= 16 && w.flagsLeft == 0) w.rawMode = true;
      ++w.literalRun;
    }
    w.avgLiteral += place;
    w.avgLiteral -= w.avgLiteral >> 8;
    w.weightLiteral += 16;
    if (w.weightLiteral > 0xFF) {
      w.weightLiteral = 0x90;
      w.weightMatch >>= 1;
    }
    put(static_cast<std::uint8_t>(s.literals.entries[place] >> 8));
    count_use<true>(s.literals, place);
  }

  // Raw mode's escape: 1 leaves raw mode; 0 then a length bit and a distance make a copy that
  // enters no history.
  void raw_escape() {
    const std::uint32_t v = in.peek16();
    in.skip(1);
    if (v & 0x8000) {
      w.rawMode = false;
      w.literalRun = 0;
      return;
    }
    const std::uint32_t length = (v & 0x4000) ? 4 : 3;
    in.skip(1);
    const std::uint32_t high = number(kPlace2Table);
    const std::uint32_t distance = high << 5 | in.take(5);
    copy(distance, length);
  }

  void short_match() {
    w.literalRun = 0;
    std::uint32_t v = in.peek16();
    if (w.repeatCount == 2) {
      in.skip(1);
      if (v >= 0x8000) {
        copy(w.lastDistance, w.lastLength);  // the count stays 2
        return;
      }
      v <<= 1;
      w.repeatCount = 0;
    }
    const std::uint8_t code = kShortTables[w.avgShort >= 37][w.altShort][(v >> 8) & 0xFF];
    in.skip(code & 15);
    const unsigned k = code >> 4;
    if (k == 9) {
      ++w.repeatCount;
      copy(w.lastDistance, w.lastLength);
      return;
    }
    w.repeatCount = 0;
    if (k == 14) {
      far_short_match();
    } else if (k >= 10) {
      old_distance_match(k);
    } else {
      near_match(k);
    }
  }

  // Code 14: a long length and a 15-bit distance above 0x8000; not entered in the ring.
  void far_short_match() {
    const std::uint32_t length = number(kLengthBTable) + 5;
    const std::uint32_t distance = (in.peek16() >> 1) | 0x8000;
    in.skip(15);
    w.lastDistance = distance;
    w.lastLength = length;
    copy(distance, length);
  }

  // Codes 10 to 13: the ring's last distance (10) back to its fourth (13). Code 10 with the
  // top length switches the short codes' form instead.
  void old_distance_match(unsigned k) {
    const std::uint32_t distance = s.old[(w.oldIndex - (k - 9)) & 3];
    std::uint32_t length = number(kLengthATable) + 2;
    if (length == 0x101 && k == 10) {
      w.altShort ^= 1;
      return;
    }
    if (distance > 256) ++length;
    if (distance >= w.farLimit) ++length;
    push(distance, length);
    copy(distance, length);
  }

  // Codes 0 to 8: a match of length k + 2 at a distance from the near table, whose entry then
  // moves one place up.
  void near_match(unsigned k) {
    w.avgShort += k;
    w.avgShort -= w.avgShort >> 4;
    const unsigned place = number(kPlace2Table) & 0xFF;
    const std::uint32_t distance = s.near[place];
    if (place > 0) {
      s.near[place] = s.near[place - 1];
      s.near[place - 1] = static_cast<std::uint8_t>(distance);
    }
    push(distance + 1, k + 2);
    copy(distance + 1, k + 2);
  }

  std::uint32_t long_length() {
    const std::uint32_t v = in.peek16();
    if (w.avgLong >= 122) return number(kLengthBTable);
    if (w.avgLong >= 64) return number(kLengthATable);
    if (v < 0x100) {
      in.skip(16);
      return v;
    }
    const auto zeros = static_cast<std::uint32_t>(std::countl_zero(static_cast<std::uint16_t>(v)));
    in.skip(zeros + 1);
    return zeros;
  }

  void long_match() {
    w.literalRun = 0;
    w.weightMatch += 16;
    if (w.weightMatch > 0xFF) {
      w.weightMatch = 0x90;
      w.weightLiteral >>= 1;
    }
    const std::uint32_t previous_long = w.avgLong;
    std::uint32_t length = long_length();
    w.avgLong += length;
    w.avgLong -= w.avgLong >> 5;

    const std::uint32_t a = w.avgFar;
    const unsigned place = number(kPlaceTables[a > 0x28FF ? 2 : a > 0x6FF ? 1 : 0]);
    w.avgFar += place;  // unmasked here
    w.avgFar -= w.avgFar >> 8;
    const std::uint16_t entry = count_use<false>(s.farHigh, place & 0xFF);
    const std::uint32_t distance = ((entry & 0xFF00u) | (in.peek16() >> 8)) >> 1;
    in.skip(7);

    const std::uint32_t previous_aux = w.avgAux;
    if (length != 1 && length != 4) {
      if (length == 0 && distance <= w.farLimit) {
        ++w.avgAux;
        w.avgAux -= w.avgAux >> 8;
      } else if (w.avgAux > 0) {
        --w.avgAux;
      }
    }
    length += 3;
    if (distance >= w.farLimit) ++length;  // the limit before this match
    if (distance <= 256) length += 8;
    w.farLimit = (previous_aux > 0xB0 || (w.avgLiteral >= 0x2A00 && previous_long < 0x40)) ? 0x7F00 : 0x2001;
    push(distance, length);
    copy(distance, length);
  }

  Unpack15State& s;
  Words w;
  std::uint8_t* win;
  BitInput& in;
};

}  // namespace
}  // namespace unpack15

using unpack15::kPieceLimit;
using unpack15::Unpack15State;

bool Unpacker15::prepare() {
  if (state != nullptr) return true;
  window = windowBlock.allocate(kWindowSize, true) ? windowBlock.data() : nullptr;
  if (window == nullptr) return false;
  state = allocate_record<Unpack15State>(stateBlock);
  if (state == nullptr) return false;
  unpack15::reset_state(*state);
  return true;
}

void Unpacker15::begin_member(bool continues_solid, std::uint64_t unpacked_size) {
  if (!continues_solid) unpack15::reset_state(*state);
  unpack15::reset_member_words(state->words);
  memberSize = unpacked_size;
  memberMade = 0;
  flagsRead = false;
  broken = false;
}

WindowPiece Unpacker15::decode_piece(BitInput& input) {
  if (broken || memberMade >= memberSize) return {};
  unpack15::Decoder decoder(*state, window, input);
  const std::uint32_t start = state->words.pos;
  const std::uint64_t made_before = state->words.made;
  if (!flagsRead) {
    decoder.first_flags();
    flagsRead = true;
  }
  const std::uint64_t left = memberSize - memberMade;
  decoder.run(made_before + std::min(kPieceLimit, left));
  decoder.finish();
  const std::uint64_t made = state->words.made - made_before;  // below the window's size
  memberMade += made;
  broken = decoder.fault || (memberMade >= memberSize && input.used_more_than_it_had());
  if (broken) return {};
  const auto count = static_cast<std::size_t>(std::min(made, left));
  const std::size_t first = std::min<std::size_t>(count, kWindowSize - start);
  return {std::span(window + start, first), std::span(window, count - first)};
}
