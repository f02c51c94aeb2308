// The 2.0 decoder's main loop, the window copies and the pieces it hands
// out (see unpack20.h).
//
// Trust model: the packed data is hostile. Every table index comes from a decode table of the
// right alphabet; window positions are masked; a match may only reach back over bytes this
// solid chain has made (distance 1 to produced), so no byte is read before it was written; a
// piece holds at most kPieceBytes and one match more, far less than the window, so no byte of
// a piece is overwritten before it is handed out; the member takes no byte past its size; the
// loop ends when the piece is full or the input has run out, and both the loop and every table
// read consume bits, so decoding always ends. A member that runs out of input, reaches back
// too far or makes more than its size is reported corrupt.
#include <algorithm>
#include <cstring>

#include "archive/unpack20/unpack20.h"

// >>window

namespace {

// Copies length bytes from distance back; pos is masked, the result is not. Writes only the
// bytes asked for: the slots after them still hold the oldest history. Groups of bytes are
// moved whole, the last group ending exactly at length (so it may move some bytes twice); that
// needs the source behind the destination by a group at least. A source ahead of it (a
// distance of almost the whole window) is one plain forward move, and a source closer than a
// group goes byte by byte, as each byte may repeat one just written. The window is never read
// where the copy writes, so no load waits for a store still on its way.
void copy_match(std::uint8_t* window, std::uint32_t pos, std::uint32_t distance, std::uint32_t length) {
  const std::uint32_t from = (pos - distance) & kWindowMask;
  if (from + length > kWindowSize || pos + length > kWindowSize) {
    for (std::uint32_t i = 0; i < length; ++i) window[(pos + i) & kWindowMask] = window[(from + i) & kWindowMask];
    return;
  }
  std::uint8_t* to = window + pos;
  const std::uint8_t* source = window + from;
  if (from > pos) {
    std::memmove(to, source, length);
  } else if (distance < 8 || length < 2) {
    for (std::uint32_t i = 0; i < length; ++i) to[i] = source[i];
  } else if (length >= 8) {
    for (std::uint32_t i = 0; i + 8 < length; i += 8) std::memcpy(to + i, source + i, 8);
    std::memcpy(to + length - 8, source + length - 8, 8);
  } else if (length >= 4) {
    std::memcpy(to, source, 4);
    std::memcpy(to + length - 4, source + length - 4, 4);
  } else {
    std::memcpy(to, source, 2);
    std::memcpy(to + length - 2, source + length - 2, 2);
  }
}

void reset_state(Unpack20State& state) {
  state.previousLengths.fill(0);
  state.history = MatchHistory{};
  state.audio = AudioState{};
  state.audioMode = false;
  state.unpackPos = 0;
  state.produced = 0;
}

// What one LZ symbol asks for: bytes to copy (length 0: none) or new tables.
struct Match {
  std::uint32_t distance = 0;
  std::uint32_t length = 0;
  bool newTables = false;
};

// Decodes the rest of a main-table symbol of 256 or above, updating the match history.
template <typename Input>
Match decode_match(const Unpack20State& state, MatchHistory& history, Input& input, unsigned symbol) {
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

// >>pieces

bool Unpacker20::prepare() {
  if (window != nullptr) return true;
  window = windowBlock.allocate(kWindowSize) ? windowBlock.data() : nullptr;  // never read before written
  state = allocate_record<Unpack20State>(stateBlock);
  return window != nullptr && state != nullptr;
}

void Unpacker20::begin_member(bool continues_solid, std::uint64_t unpacked_size) {
  if (!continues_solid) reset_state(*state);
  tablesDue = !continues_solid;
  left = unpacked_size;
  broken = false;
}

WindowPiece Unpacker20::decode_piece(BitInput& input) {
  if (broken || left == 0) return {};
  if (tablesDue) {
    tablesDue = false;
    broken = !read_tables(*state, input);
    if (broken) return {};
  }
  const std::uint32_t start = state->unpackPos;
  const auto wanted = static_cast<std::int64_t>(std::min<std::uint64_t>(left, kPieceBytes));
  std::int64_t room = wanted;
  state->unpackPos = decode_until(input, start, room) & kWindowMask;
  const std::int64_t made = wanted - room;  // a last match may go past the room
  broken = broken || static_cast<std::uint64_t>(made) > left;
  if (broken) return {};
  left -= static_cast<std::uint64_t>(made);
  if (left == 0) finish_member(input);
  return broken ? WindowPiece{} : window_piece(window, kWindowSize, start, state->unpackPos);
}

// The main loop: symbols until room bytes are made (or a little more, by the last match), the
// input runs out or the data proves corrupt. Returns the unmasked position after them.
std::uint32_t Unpacker20::decode_until(BitInput& input, std::uint32_t pos, std::int64_t& room) {
  Unpack20State& s = *state;
  std::uint64_t produced = s.produced;
  // The loop's words in registers: the window's bytes it writes could otherwise be any of them.
  BitInput::Held in(input);
  MatchHistory history = s.history;
  std::uint8_t* const bytes = window;
  auto new_tables = [&] {
    in.put_back();
    broken = !read_tables(s, input);
    in.take_again();
    return !broken;
  };
  while (room > 0) {
    pos &= kWindowMask;
    if (!in.refill()) {
      broken = true;
      break;
    }
    if (s.audioMode) {
      AudioState& audio = s.audio;
      const unsigned symbol = decode_symbol(in, s.audioTables[audio.current]);
      if (symbol == kAudioTableSwitch) {
        if (!new_tables()) break;
        continue;
      }
      bytes[pos++] = audio_decode_byte(audio.channels[audio.current], audio.channelDelta, symbol);
      if (++audio.current == audio.channelCount) audio.current = 0;
      ++produced;
      --room;
      continue;
    }
    const unsigned symbol = decode_symbol(in, s.main);
    if (symbol < 256) {
      bytes[pos++] = static_cast<std::uint8_t>(symbol);
      ++produced;
      --room;
      continue;
    }
    const Match match = decode_match(s, history, in, symbol);
    if (match.newTables) [[unlikely]] {
      if (!new_tables()) break;
      continue;
    }
    if (std::uint64_t{match.distance} - 1 >= produced) [[unlikely]] {  // before the first byte (or distance 0)
      broken = true;
      break;
    }
    copy_match(bytes, pos, match.distance, match.length);
    pos += match.length;
    produced += match.length;
    room -= match.length;
  }
  in.put_back();
  s.history = history;
  s.produced = produced;
  return pos;
}

// The member's last byte is made: it must not have used more input than it had, and the tables
// that follow it belong to its solid successor.
void Unpacker20::finish_member(BitInput& in) {
  if (in.used_more_than_it_had()) {
    broken = true;
    return;
  }
  if (in.bytes_left() < 5) return;
  Unpack20State& s = *state;
  in.refill();
  const bool audio = s.audioMode;
  const unsigned symbol = decode_symbol(in, audio ? s.audioTables[s.audio.current] : s.main);
  if (static_cast<int>(symbol) == (audio ? kAudioTableSwitch : kTableSwitch)) read_tables(s, in);
}
