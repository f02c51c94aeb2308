// The writer's matcher (see encoder.h). A hash chain over three-byte
// prefixes finds the longest earlier match within the window; the four cached distances, the
// last match and two-byte matches close by are tried as well; each candidate is weighed by the
// bits it saves against literals (about nine bits each), and a lazy step prefers a literal when
// the match one byte later saves clearly more. Tokens update the match history exactly as the
// decoder will.
#include <algorithm>
#include <cstring>

#include "archive/writer/encoder.h"

namespace {

// The head table has 2^16 buckets, indexed by hash3.
constexpr int kHashBits = 16;
constexpr std::uint32_t kMaxDistance = kWindowSize - 1;
constexpr std::uint32_t kLongestMatch = 257;  // fits every length row with every bonus
constexpr std::uint32_t kLazyLimit = 32;      // a match this long is taken at once
// The cost a literal is assumed to have when a candidate's gain is weighed.
constexpr int kLiteralBits = 9;

// Multiplies the three bytes, little-endian, by a constant and keeps the top 16 bits as the
// bucket; needs three readable bytes at p.
std::uint32_t hash3(const std::uint8_t* p) {
  const std::uint32_t v = p[0] | p[1] << 8 | p[2] << 16;
  return (v * 2654435761u) >> (32 - kHashBits);
}

// The index of the last base not above value, for ascending bases: with bases {0, 4, 8} and value
// 5, upper_bound lands on 8 (index 2), so the row is 1.
template <std::size_t N>
unsigned row_of(const std::array<std::uint32_t, N>& bases, std::uint32_t value) {
  return static_cast<unsigned>(std::upper_bound(bases.begin(), bases.end(), value) - bases.begin() - 1);
}

enum class Kind { none, match, cache, repeat, near };

}  // namespace

// The default, none with gain 0, stands for a literal.
struct LzParser::Candidate {
  Kind kind = Kind::none;
  std::uint32_t length = 0;
  std::uint32_t distance = 0;
  std::uint32_t cacheIndex = 0;  // 1 to 4
  int gain = 0;                  // bits saved against literals
};

// chain is indexed by position modulo its size; pairs keeps the last position of each two-byte
// value. Every byte before start is inserted first, so the member can match into the chain's
// earlier data.
LzParser::LzParser(std::span<const std::uint8_t> buffer, std::size_t start, MatchHistory& match_history, int steps)
    : bytes(buffer), pos(start), history(match_history), effort(steps),
      head(std::size_t{1} << kHashBits, -1), chain(std::min<std::size_t>(kWindowSize, buffer.size()) + 1, -1),
      pairs(std::size_t{1} << 16, -1) {
  insert_until(start);
}

// Picks up where the last call stopped, since inserted only grows; the last two bytes enter pairs
// but not the hash chain.
void LzParser::insert_until(std::size_t until) {
  for (; inserted < until; ++inserted) {
    if (inserted + 1 < bytes.size()) {
      pairs[bytes[inserted] | bytes[inserted + 1] << 8] = static_cast<std::int32_t>(inserted);
    }
    if (inserted + 2 >= bytes.size()) continue;
    std::int32_t& first = head[hash3(bytes.data() + inserted)];
    chain[inserted % chain.size()] = first;
    first = static_cast<std::int32_t>(inserted);
  }
}

// Compares eight bytes at a time, then byte by byte; the caller must keep distance within at and
// at + most within the buffer.
std::uint32_t LzParser::match_length(std::size_t at, std::uint32_t distance, std::uint32_t most) const {
  const std::uint8_t* a = bytes.data() + at;
  const std::uint8_t* b = a - distance;
  std::uint32_t n = 0;
  while (n + 8 <= most) {
    std::uint64_t x, y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y) break;
    n += 8;
  }
  while (n < most && a[n] == b[n]) ++n;
  return n;
}

LzParser::Candidate LzParser::best_at(std::size_t at) {
  Candidate best;
  const auto most = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size() - at, kLongestMatch));
  if (most < 2) return best;
  // A distance must reach back no further than the buffer's start or the window.
  auto valid = [&](std::uint32_t d) { return d >= 1 && d <= at && d <= kWindowSize; };
  auto consider = [&](const Candidate& c) {
    if (c.gain > best.gain) best = c;
  };
  const std::uint32_t last = history.lastLength;
  const bool repeats = last >= 2 && last <= most && valid(history.lastDistance);
  if (repeats && match_length(at, history.lastDistance, last) == last) {
    // Repeating the last match costs about 8 bits: with last 4 the gain is 9 × 4 - 8 = 28.
    consider({Kind::repeat, last, history.lastDistance, 0, kLiteralBits * static_cast<int>(last) - 8});
  }
  for (std::uint32_t k = 1; k <= 4; ++k) {
    const std::uint32_t d = history.cached(k);
    if (!valid(d)) continue;
    const std::uint32_t length = match_length(at, d, most);
    const std::uint32_t bonus = cache_length_bonus(d);
    // A cached distance must cover the length bonus it carries plus 2.
    if (length < 2 + bonus) continue;
    const int bits = 12 + kLengthBits[row_of(kLengthBase, length - 2 - bonus)];
    consider({Kind::cache, length, d, k, kLiteralBits * static_cast<int>(length) - bits});
  }
  std::uint32_t found_length = 0, found_distance = 0;
  if (most >= 3) {
    std::int32_t candidate = head[hash3(bytes.data() + at)];
    // At most effort links are followed.
    for (int step = 0; step < effort && candidate >= 0; ++step) {
      const std::size_t d = at - static_cast<std::size_t>(candidate);
      if (d == 0 || d > kMaxDistance) break;
      // A longer match must at least agree at the byte where the best one so far ends.
      const std::uint8_t* here = bytes.data() + at;
      const bool may_be_longer = found_length == 0 || here[found_length] == here[found_length - d];
      const std::uint32_t length = may_be_longer ? match_length(at, static_cast<std::uint32_t>(d), most) : 0;
      if (length > found_length) {
        found_length = length;
        found_distance = static_cast<std::uint32_t>(d);
        if (length == most) break;
      }
      const std::int32_t older = chain[static_cast<std::size_t>(candidate) % chain.size()];
      // A link that does not point to an older position belongs to a slot overwritten after the
      // chain wrapped, so the walk stops.
      if (older >= candidate) break;
      candidate = older;
    }
  }
  if (found_length >= 3 + match_length_bonus(found_distance)) {
    const unsigned row = row_of(kLengthBase, found_length - 3 - match_length_bonus(found_distance));
    const unsigned slot = row_of(kDistanceBase, found_distance - 1);
    const int bits = 10 + kLengthBits[row] + 5 + kDistanceBits[slot];
    consider({Kind::match, found_length, found_distance, 0, kLiteralBits * static_cast<int>(found_length) - bits});
  } else if (at >= 1) {
    const std::int32_t previous = pairs[bytes[at] | bytes[at + 1] << 8];
    const std::size_t d = previous >= 0 ? at - static_cast<std::size_t>(previous) : 0;
    if (d >= 1 && d <= 256) {
      const int bits = 10 + kShortBits[row_of(kShortBase, static_cast<std::uint32_t>(d - 1))];
      consider({Kind::near, 2, static_cast<std::uint32_t>(d), 0, 2 * kLiteralBits - bits});
    }
  }
  return best;
}

// Literals leave the history alone and the repeat symbol only pushes its distance; every other
// kind is remembered with its distance and length below.
Token LzParser::emit(const Candidate& c, std::size_t at, WriterStats& stats) {
  Token token;
  switch (c.kind) {
    case Kind::none:
      token.symbol = bytes[at];
      ++stats.literals;
      return token;
    case Kind::repeat:
      token.symbol = kRepeatLast;
      history.push(c.distance);
      ++stats.repeats;
      return token;
    case Kind::cache: {
      // The coded length removes the same 2 and bonus that best_at charged for.
      const std::uint32_t coded = c.length - 2 - cache_length_bonus(c.distance);
      const unsigned row = row_of(kLengthBase, coded);
      token = {static_cast<std::uint16_t>(kRepeatLast + c.cacheIndex), static_cast<std::uint16_t>(row), 0,
               kLengthBits[row], 0, coded - kLengthBase[row]};
      ++stats.cacheHits[c.cacheIndex - 1];
      break;
    }
    case Kind::near: {
      const unsigned row = row_of(kShortBase, c.distance - 1);
      token.symbol = static_cast<std::uint16_t>(kShortFirst + row);
      token.extraBits = kShortBits[row];
      token.extra = c.distance - 1 - kShortBase[row];
      ++stats.shortRows[row];
      break;
    }
    case Kind::match: {
      const std::uint32_t coded = c.length - 3 - match_length_bonus(c.distance);
      const unsigned row = row_of(kLengthBase, coded);
      const unsigned slot = row_of(kDistanceBase, c.distance - 1);
      token = {static_cast<std::uint16_t>(kMatchFirst + row), static_cast<std::uint16_t>(slot), kLengthBits[row],
               kDistanceBits[slot], coded - kLengthBase[row], c.distance - 1 - kDistanceBase[slot]};
      ++stats.matches;
      ++stats.lengthRows[row];
      ++stats.distanceRows[slot];
      break;
    }
  }
  history.remember(c.distance, c.length);
  return token;
}

bool LzParser::next_block(std::vector<Token>& tokens, std::size_t max_tokens, WriterStats& stats) {
  if (pos >= bytes.size()) return false;
  for (std::size_t n = 0; n < max_tokens && pos < bytes.size(); ++n) {
    insert_until(pos);
    Candidate current = best_at(pos);
    // The lazy step: when a short match would be beaten at the next byte by more than a literal's
    // cost, the literal is sent now and the match is found again on the next round.
    if (current.gain > 0 && current.length < kLazyLimit && pos + 1 < bytes.size()) {
      insert_until(pos + 1);
      const Candidate later = best_at(pos + 1);
      if (later.gain > current.gain + kLiteralBits) current = Candidate{};
    }
    // Candidates that save nothing become literals.
    if (current.gain <= 0) current = Candidate{};
    tokens.push_back(emit(current, pos, stats));
    pos += current.kind == Kind::none ? 1 : current.length;
  }
  return true;
}
