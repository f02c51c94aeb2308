// The 2.0 decoder's main loops (LZ and audio), the window copies and the
// pieces it hands out (see unpack20.h).
//
// Trust model: the packed data is hostile. Every table index comes from a decode table of the
// right alphabet; window positions stay inside the window (a piece ends at the window's end at
// the latest, and only its last match may go round it, masked); a match may only reach back
// over bytes this solid chain has made (distance 1 to produced), so no byte is read before it
// was written; a piece holds at most kPieceBytes and one match more, far less than the window,
// so no byte of a piece is overwritten before it is handed out; the member takes no byte past
// its size; the loops end when the piece is full or the input has run out, and both the loops
// and every table read consume bits, so decoding always ends. A member that runs out of input,
// reaches back too far or makes more than its size is reported corrupt.
#include <algorithm>
#include <cstring>

#include "archive/unpack20/lz_values.h"
#include "archive/unpack20/unpack20.h"

// >>window copies

namespace {

// The window's bytes after its end: a copy may write that far past a match (see copy_match).
constexpr std::uint32_t kCopySlack = 16;

// The copies copy_match leaves to this: a source closer than 16 bytes (each byte may repeat one
// just written), a source or destination that goes round the window's end, and a source ahead
// of the destination (a distance of almost the whole window). Byte by byte, masked, except for
// the last when it does not wrap: one plain forward move.
[[gnu::noinline]] void copy_match_slowly(std::uint8_t* window, std::uint32_t pos, std::uint32_t distance,
                                         std::uint32_t length) {
  const std::uint32_t from = (pos - distance) & kWindowMask;
  if (from > pos && from + length <= kWindowSize && pos + length <= kWindowSize) {
    std::memmove(window + pos, window + from, length);
    return;
  }
  for (std::uint32_t i = 0; i < length; ++i) window[(pos + i) & kWindowMask] = window[(from + i) & kWindowMask];
}

// Copies length bytes from distance back to pos (below kWindowSize). A source at least 16
// bytes back, with neither side going round the window's end, goes 16 bytes at a time: each
// group is read before it is written and only from bytes already final. The last group may
// write past the match: the 16 bytes that were there (the oldest history, or the slack) are
// put back after it.
inline void copy_match(std::uint8_t* window, std::uint32_t pos, std::uint32_t distance, std::uint32_t length) {
  if (distance < 16 || distance > pos || pos + length > kWindowSize) [[unlikely]] {
    copy_match_slowly(window, pos, distance, length);
    return;
  }
  std::uint8_t* to = window + pos;
  const std::uint8_t* from = to - distance;
  std::uint8_t after[16];
  std::memcpy(after, to + length, 16);
  std::uint32_t done = 0;
  do {
    std::memcpy(to + done, from + done, 16);
    done += 16;
  } while (done < length);
  std::memcpy(to + length, after, 16);
}

void reset_state(Unpack20State& state) {
  state.previousLengths.fill(0);
  state.history = MatchHistory{};
  state.audio = AudioState{};
  state.audioMode = false;
  state.unpackPos = 0;
  state.produced = 0;
}

// What one of the main symbols 256-268 asks for (see codes20.h), the match history updated.
struct Match {
  std::uint32_t distance;
  std::uint32_t length;
};

template <typename Input>
Match decode_history_match(const Unpack20State& state, MatchHistory& history, Input& input, unsigned symbol) {
  if (symbol == kRepeatLast) {
    const Match match{history.lastDistance, history.lastLength};
    history.push(match.distance);
    return match;
  }
  Match match;
  if (symbol < kShortFirst) {
    match.distance = history.cached(symbol - kRepeatLast);
    match.length = decode_value(input, state.repeatLength) + cache_length_bonus(match.distance);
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
  // Never read before written; the slack is only ever put back as it was.
  window = windowBlock.allocate(kWindowSize + kCopySlack) ? windowBlock.data() : nullptr;
  if (window != nullptr) std::memset(window + kWindowSize, 0, kCopySlack);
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
  // A piece ends at the window's end at the latest, so the loops need not mask positions.
  const std::uint32_t start = state->unpackPos;
  const auto wanted = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, kPieceBytes));
  const std::uint32_t end = std::min(start + wanted, kWindowSize);
  std::uint32_t pos = start;
  while (pos < end && !broken) pos = state->audioMode ? decode_audio(input, pos, end) : decode_lz(input, pos, end);
  if (broken) return {};
  const std::uint32_t made = pos - start;  // a last match may go past the end
  state->unpackPos = pos & kWindowMask;
  broken = made > left;
  if (broken) return {};
  left -= made;
  if (left == 0) finish_member(input);
  return broken ? WindowPiece{} : window_piece(window, kWindowSize, start, state->unpackPos);
}

// >>loops

// Reads a table set where a loop met the switch; false (broken) when the input ran out.
bool Unpacker20::switch_tables(BitInput::Held& in, BitInput& input) {
  in.put_back();
  broken = !read_tables(*state, input);
  in.take_again();
  return !broken;
}

// LZ symbols from pos until end is reached (or passed by the last match), the input runs out,
// the data proves corrupt or a table switch turns to audio. Returns the position after them.
// Everything the loop works on is in locals, which the window's bytes cannot stand for.
std::uint32_t Unpacker20::decode_lz(BitInput& input, std::uint32_t pos, const std::uint32_t end) {
  Unpack20State& s = *state;
  std::uint8_t* const out = window;
  const std::uint64_t made_before = s.produced - pos;  // bytes of the chain before window position 0
  BitInput::Held in(input);
  MatchHistory history = s.history;
  while (pos < end) {
    if (!in.refill()) {
      broken = true;
      break;
    }
    const FastEntry entry = decode_entry(in, s.main);
    const std::uint32_t value = entry.value();
    if (value < 256) {
      out[pos++] = static_cast<std::uint8_t>(value);
      continue;
    }
    Match match;
    if (value >= kMatchValues) [[likely]] {
      match.length = value - kMatchValues + in.take(entry.more());
      match.distance = decode_value(in, s.distance);
      match.length += match_length_bonus(match.distance);
      history.remember(match.distance, match.length);
    } else if (value == kTableSwitch) {
      if (!switch_tables(in, input) || s.audioMode) break;
      continue;
    } else {
      match = decode_history_match(s, history, in, value);
    }
    if (std::uint64_t{match.distance} - 1 >= made_before + pos) [[unlikely]] {  // before the first byte, or 0
      broken = true;
      break;
    }
    copy_match(out, pos, match.distance, match.length);
    pos += match.length;
  }
  in.put_back();
  s.history = history;
  s.produced = made_before + pos;
  return pos;
}

// Audio symbols from pos until end, the input runs out or a table switch turns to LZ. The
// predictors are worked on in a local copy.
std::uint32_t Unpacker20::decode_audio(BitInput& input, std::uint32_t pos, const std::uint32_t end) {
  Unpack20State& s = *state;
  std::uint8_t* const out = window;
  const std::uint64_t made_before = s.produced - pos;
  BitInput::Held in(input);
  AudioState audio = s.audio;
  while (pos < end) {
    if (!in.refill()) {
      broken = true;
      break;
    }
    const unsigned symbol = decode_symbol(in, s.audioTables[audio.current]);
    if (symbol == kAudioTableSwitch) [[unlikely]] {
      s.audio = audio;
      const bool read = switch_tables(in, input);
      audio = s.audio;
      if (!read || !s.audioMode) break;
      continue;
    }
    out[pos++] = audio_decode_byte(audio.channels[audio.current], audio.channelDelta, symbol);
    if (++audio.current == audio.channelCount) audio.current = 0;
  }
  in.put_back();
  s.audio = audio;
  s.produced = made_before + pos;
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
  const unsigned symbol = decode_entry(in, audio ? s.audioTables[s.audio.current] : s.main).value();
  if (static_cast<int>(symbol) == (audio ? kAudioTableSwitch : kTableSwitch)) read_tables(s, in);
}
