// Reading a table set (see unpack20.h).
//
// A set starts with two flag bits (audio mode; keep the previous lengths, else they are cleared)
// and, in audio mode, two bits of channel count. Then 19 code lengths of 4 bits make the
// bit-length table, whose symbols give the code lengths of the set, delta-coded against the
// previous lengths: 0-15 add to the previous length (mod 16), 16 repeats the entry before
// 3-6 times, 17 writes 3-10 zeros, 18 writes 11-138 zeros. A repeat before the first entry
// repeats 0. Runs stop at the set's size. Entries past the size keep their previous lengths.
#include <algorithm>

#include "archive/unpack20/lz_values.h"
#include "archive/unpack20/unpack20.h"

namespace {

constexpr std::uint32_t AUDIO_TABLES = 0x8000;
constexpr std::uint32_t KEEP_LENGTHS = 0x4000;

// The code lengths of a set of size entries, into lengths.
bool read_lengths(Unpack20State& state, BitInput& input, std::array<std::uint8_t, kAllTablesSize>& lengths,
                  int size) {
  std::array<std::uint8_t, kBitLengthSymbols> bit_lengths;
  for (auto& length : bit_lengths) {
    input.refill();
    length = static_cast<std::uint8_t>(input.take(4));
  }
  build_decode_table(state.bitLength, bit_lengths);
  const auto& previous = state.previousLengths;
  int i = 0;
  while (i < size) {
    input.refill();
    if (input.overrun()) return false;
    const unsigned symbol = decode_symbol(input, state.bitLength);
    if (symbol < 16) {
      lengths[i] = static_cast<std::uint8_t>((symbol + previous[i]) & 15);
      ++i;
      continue;
    }
    int run = 0;
    std::uint8_t value = 0;
    if (symbol == 16) {
      run = static_cast<int>(input.take(2)) + 3;
      value = i > 0 ? lengths[i - 1] : 0;
    } else if (symbol == 17) {
      run = static_cast<int>(input.take(3)) + 3;
    } else {
      run = static_cast<int>(input.take(7)) + 11;
    }
    const int end = std::min(i + run, size);
    std::fill(lengths.begin() + i, lengths.begin() + end, value);
    i = end;
  }
  return true;
}

}  // namespace

bool read_tables(Unpack20State& state, BitInput& input) {
  input.refill();
  const std::uint32_t flags = input.peek16();
  input.skip(2);
  state.audioMode = (flags & AUDIO_TABLES) != 0;
  if (!(flags & KEEP_LENGTHS)) state.previousLengths.fill(0);
  int size = kLzTableSize;
  if (state.audioMode) {
    state.audio.channelCount = static_cast<int>((flags >> 12) & 3) + 1;
    if (state.audio.current >= state.audio.channelCount) state.audio.current = 0;
    input.skip(2);
    size = kAudioSymbols * state.audio.channelCount;
  }
  std::array<std::uint8_t, kAllTablesSize> lengths = state.previousLengths;
  if (!read_lengths(state, input, lengths, size)) return false;
  const std::span<const std::uint8_t> all{lengths};
  if (state.audioMode) {
    for (int channel = 0; channel < state.audio.channelCount; ++channel) {
      build_decode_table(state.audioTables[channel], all.subspan(channel * kAudioSymbols, kAudioSymbols));
    }
  } else {
    build_decode_table(state.main, all.first(kMainSymbols), kMainValues);
    build_decode_table(state.distance, all.subspan(kMainSymbols, kDistanceSymbols), kDistanceValues);
    build_decode_table(state.repeatLength, all.subspan(kMainSymbols + kDistanceSymbols, kRepeatLengthSymbols),
                       kRepeatLengthValues);
  }
  state.previousLengths = lengths;
  return !input.overrun();
}
