// Writing a table set, the table read of the decoder backwards (see
// archive/unpack20/tables.cpp): the flag bits, the bit-length code, then every length as a
// delta to the previous one, runs of zeros (17, 18) or repeats of the length before (16).
#include <algorithm>

#include "archive/writer/encoder.h"

namespace {

// One bit-length symbol and what follows it: symbols 0 to 15 are length deltas with no extra bits;
// 16, 17 and 18 carry 2, 3 or 7 extra bits holding a run count less 3, 3 or 11.
struct LengthStep {
  std::uint8_t symbol;
  std::uint8_t extraBits;
  std::uint8_t extra;
};

// The bit-length symbols that spell lengths against the previous lengths.
std::vector<LengthStep> length_steps(std::span<const std::uint8_t> lengths, std::span<const std::uint8_t> previous) {
  std::vector<LengthStep> steps;
  const std::size_t size = lengths.size();
  std::size_t i = 0;
  // Counts equal lengths from i onward, up to most, without moving i.
  auto run_of = [&](std::uint8_t value, std::size_t most) {
    std::size_t run = 0;
    while (i + run < size && run < most && lengths[i + run] == value) ++run;
    return run;
  };
  while (i < size) {
    if (lengths[i] == 0) {
      const std::size_t run = run_of(0, 138);
      // Runs of 11 to 138 zeros take symbol 18 (138 - 11 = 127 fits 7 bits), e.g. 20 zeros give 18
      // with extra 9; 3 to 10 zeros take 17 (10 - 3 = 7 fits 3 bits); one or two zeros fall
      // through.
      if (run >= 11) {
        steps.push_back({18, 7, static_cast<std::uint8_t>(run - 11)});
        i += run;
        continue;
      }
      if (run >= 3) {
        steps.push_back({17, 3, static_cast<std::uint8_t>(run - 3)});
        i += run;
        continue;
      }
    }
    // Three to six copies of the length just before take symbol 16, whose 2 bits hold 0 to 3.
    if (i > 0 && lengths[i] == lengths[i - 1]) {
      const std::size_t run = run_of(lengths[i - 1], 6);
      if (run >= 3) {
        steps.push_back({16, 2, static_cast<std::uint8_t>(run - 3)});
        i += run;
        continue;
      }
    }
    // The delta modulo 16, so adding it to the previous length modulo 16 gives the new one:
    // previous 5, new 3 gives (3 - 5) & 15 = 14.
    steps.push_back({static_cast<std::uint8_t>((lengths[i] - previous[i]) & 15), 0, 0});
    ++i;
  }
  return steps;
}

}  // namespace

void write_tables(BitOutput& out, EncoderModel& model, std::span<const std::uint8_t> lengths, bool audio,
                  int channels) {
  auto& previous = model.previousLengths;
  // The keep flag is set once any earlier table set left a nonzero length in the model.
  const bool keep = std::any_of(previous.begin(), previous.end(), [](std::uint8_t v) { return v != 0; });
  out.put(audio ? 1 : 0, 1);
  out.put(keep ? 1 : 0, 1);
  // Channels 1 to 4 fit in the 2 bits as 0 to 3.
  if (audio) out.put(static_cast<std::uint32_t>(channels - 1), 2);
  // The steps need the old lengths, so they are computed before previous is overwritten below;
  // lengths must be no longer than previousLengths.
  const auto steps = length_steps(lengths, std::span(previous).first(lengths.size()));
  std::array<std::uint32_t, kBitLengthSymbols> frequencies{};
  for (const LengthStep& step : steps) ++frequencies[step.symbol];
  CodeTable bit_lengths;
  // The bit-length code is built from the frequencies of this set's own steps and sent first, four
  // bits per symbol.
  bit_lengths.set(code_lengths(frequencies));
  for (const std::uint8_t length : bit_lengths.lengths) out.put(length, 4);
  for (const LengthStep& step : steps) {
    bit_lengths.put(out, step.symbol);
    out.put(step.extra, step.extraBits);
  }
  // The decoder's side of the same read.
  std::copy(lengths.begin(), lengths.end(), previous.begin());
  model.audioMode = audio;
  model.hasTables = true;
  if (audio) {
    model.audio.channelCount = channels;
    // A current channel beyond the new channel count starts again at channel 0.
    if (model.audio.current >= channels) model.audio.current = 0;
    for (int channel = 0; channel < channels; ++channel) {
      const auto part = lengths.subspan(channel * kAudioSymbols, kAudioSymbols);
      model.audioTables[channel].set({part.begin(), part.end()});
    }
    return;
  }
  // The flat lengths split into main, distance and repeat-length tables in that order.
  model.main.set({lengths.begin(), lengths.begin() + kMainSymbols});
  model.distance.set({lengths.begin() + kMainSymbols, lengths.begin() + kMainSymbols + kDistanceSymbols});
  model.repeatLength.set({lengths.begin() + kMainSymbols + kDistanceSymbols, lengths.end()});
}
