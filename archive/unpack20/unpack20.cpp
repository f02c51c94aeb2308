// The decoder's main loop, the window copies and the flushes to the
// output (see unpack20.h).
//
// Trust model: the packed data is hostile. Every table index comes from a decode table of the
// right alphabet; window positions are masked; a match may only reach back over bytes this
// solid chain has made (distance 1 to produced), so no byte is read before it was written;
// the output takes no byte past the member's size; the loop ends when the member's size is
// reached or the input has run out, whichever comes first, and both the loop and every table
// read consume bits, so decoding always ends. A member that runs out of input, reaches back
// too far or makes more than its size is reported corrupt.
#include <algorithm>
#include <bit>
#include <cstring>

#include "archive/unpack20/unpack20.h"

// >>output

bool MemberOutput::begin(std::uint32_t expected, std::size_t first_guess) {
  limit = expected;
  used = 0;
  return storage.allocate(std::min<std::size_t>(first_guess, expected));
}

bool MemberOutput::append(const std::uint8_t* bytes, std::size_t count) {
  if (count > limit - used) return false;
  if (used + count > storage.size()) {
    const std::size_t grown = std::max(used + count, storage.size() * 2);
    if (!storage.resize(std::min<std::size_t>(grown, limit))) return false;
  }
  std::memcpy(storage.data() + used, bytes, count);
  used += count;
  return true;
}

// >>window

namespace {

// Hands the bytes from the write position up to pos to the output (when there is one).
bool flush(UnpackState& state, const std::uint8_t* window, std::uint32_t pos, MemberOutput* output) {
  const std::uint32_t from = state.writePos;
  state.writePos = pos;
  if (output == nullptr || from == pos) return true;
  if (from < pos) return output->append(window + from, pos - from);
  return output->append(window + from, kWindowSize - from) && output->append(window, pos);
}

// The bits of a 64-bit word loaded from memory that hold its first count bytes (count < 8).
constexpr std::uint64_t leading_bytes_mask(std::uint32_t count) {
  if constexpr (std::endian::native == std::endian::little) return (std::uint64_t{1} << (8 * count)) - 1;
  return ~(~std::uint64_t{0} >> (8 * count));
}

// Copies length bytes from distance back; pos is masked, the result is not. Writes only the
// bytes asked for: the slots after them still hold the oldest history. The eight-byte groups
// below re-read bytes near the end, so they need the source behind the destination; a source
// ahead of it (a distance of almost the whole window) is one plain forward move.
void copy_match(std::uint8_t* window, std::uint32_t pos, std::uint32_t distance, std::uint32_t length) {
  const std::uint32_t from = (pos - distance) & kWindowMask;
  if (from + length > kWindowSize || pos + length > kWindowSize) {
    for (std::uint32_t i = 0; i < length; ++i) window[(pos + i) & kWindowMask] = window[(from + i) & kWindowMask];
    return;
  }
  std::uint8_t* to = window + pos;
  const std::uint8_t* source = window + from;
  if (from > pos) {  // from nearly a window back: the source lies ahead, old bytes not yet overwritten
    std::memmove(to, source, length);
    return;
  }
  if (distance < 8) {  // overlapping: byte by byte, each byte may repeat one just written
    for (std::uint32_t i = 0; i < length; ++i) to[i] = source[i];
    return;
  }
  // Eight at a time (each group's source is already written), the last group ending exactly at
  // length; shorter matches merge into the eight bytes there when the window has them.
  if (length >= 8) {
    for (std::uint32_t i = 0; i + 8 < length; i += 8) std::memcpy(to + i, source + i, 8);
    std::memcpy(to + length - 8, source + length - 8, 8);
  } else if (pos + 8 <= kWindowSize && from + 8 <= kWindowSize) {
    std::uint64_t copied, kept;
    std::memcpy(&copied, source, 8);
    std::memcpy(&kept, to, 8);
    const std::uint64_t mask = leading_bytes_mask(length);
    kept = (copied & mask) | (kept & ~mask);
    std::memcpy(to, &kept, 8);
  } else {
    for (std::uint32_t i = 0; i < length; ++i) to[i] = source[i];
  }
}

void reset_state(UnpackState& state) {
  state.previousLengths.fill(0);
  state.history = MatchHistory{};
  state.audio = AudioState{};
  state.audioMode = false;
  state.unpackPos = state.writePos = 0;
  state.produced = 0;
}

// What one LZ symbol asks for: bytes to copy (length 0: none) or new tables.
struct Match {
  std::uint32_t distance = 0;
  std::uint32_t length = 0;
  bool newTables = false;
};

// Decodes the rest of a main-table symbol of 256 or above, updating the match history.
Match decode_match(UnpackState& state, BitInput& input, unsigned symbol) {
  MatchHistory& history = state.history;
  Match match;
  if (symbol >= kMatchFirst) {
    const unsigned row = symbol - kMatchFirst;
    match.length = kLengthBase[row] + 3 + input.take(kLengthBits[row]);
    const unsigned slot = decode_symbol(input, state.distance);
    match.distance = kDistanceBase[slot] + 1 + input.take(kDistanceBits[slot]);
    match.length += match_length_bonus(match.distance);
  } else if (symbol == kTableSwitch) {
    match.newTables = true;
    return match;
  } else if (symbol == kRepeatLast) {
    match.distance = history.lastDistance;
    match.length = history.lastLength;
    history.push(match.distance);
    return match;
  } else if (symbol < kShortFirst) {
    match.distance = history.cached(symbol - kRepeatLast);
    const unsigned row = decode_symbol(input, state.repeatLength);
    match.length = kLengthBase[row] + 2 + input.take(kLengthBits[row]) + cache_length_bonus(match.distance);
  } else {
    const unsigned row = symbol - kShortFirst;
    match.distance = kShortBase[row] + 1 + input.take(kShortBits[row]);
    match.length = 2;
  }
  history.remember(match.distance, match.length);
  return match;
}

}  // namespace

// >>unpack

bool Unpacker::prepare() {
  if (window != nullptr) return true;
  window = windowBlock.allocate(kWindowSize) ? windowBlock.data() : nullptr;  // never read before written
  state = allocate_record<UnpackState>(stateBlock);
  input = allocate_record<BitInput>(inputBlock);
  return window != nullptr && state != nullptr && input != nullptr;
}

bool Unpacker::unpack(PackedSource& packed, std::uint64_t real_bytes, bool solid, std::uint32_t unpacked_size,
                      MemberOutput* output) {
  UnpackState& s = *state;
  BitInput& in = *input;
  if (!solid) reset_state(s);
  in.start(packed, real_bytes);
  if (!solid && !read_tables(s, in)) return false;

  std::int64_t remaining = std::int64_t{unpacked_size} - 1;
  std::uint32_t pos = s.unpackPos;
  std::uint64_t produced = s.produced;
  bool sound = true;
  while (remaining >= 0) {
    pos &= kWindowMask;
    in.refill();
    if (in.overrun()) break;
    if (((s.writePos - pos) & kWindowMask) < kFlushMargin && s.writePos != pos && !flush(s, window, pos, output)) {
      sound = false;
      break;
    }
    if (s.audioMode) {
      AudioState& audio = s.audio;
      const unsigned symbol = decode_symbol(in, s.audioTables[audio.current]);
      if (symbol == kAudioTableSwitch) {
        if (!read_tables(s, in)) break;
        continue;
      }
      window[pos++] = audio_decode_byte(audio.channels[audio.current], audio.channelDelta, symbol);
      if (++audio.current == audio.channelCount) audio.current = 0;
      ++produced;
      --remaining;
      continue;
    }
    const unsigned symbol = decode_symbol(in, s.main);
    if (symbol < 256) {
      window[pos++] = static_cast<std::uint8_t>(symbol);
      ++produced;
      --remaining;
      continue;
    }
    const Match match = decode_match(s, in, symbol);
    if (match.newTables) {
      if (!read_tables(s, in)) break;
      continue;
    }
    if (std::uint64_t{match.distance} - 1 >= produced) {  // before the first byte (or distance 0)
      sound = false;
      break;
    }
    copy_match(window, pos, match.distance, match.length);
    pos += match.length;
    produced += match.length;
    remaining -= match.length;
  }
  pos &= kWindowMask;
  s.produced = produced;
  s.unpackPos = pos;
  sound = sound && remaining == -1 && !in.used_more_than_it_had();

  // The tables that follow a member belong to its solid successor.
  if (sound && in.bytes_left() >= 5) {
    in.refill();
    const bool audio = s.audioMode;
    const unsigned symbol = decode_symbol(in, audio ? s.audioTables[s.audio.current] : s.main);
    if (static_cast<int>(symbol) == (audio ? kAudioTableSwitch : kTableSwitch)) read_tables(s, in);
  }
  return flush(s, window, pos, output) && sound;
}
