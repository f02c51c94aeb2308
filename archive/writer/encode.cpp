// One compressed member's packed data (see encoder.h). The data goes out
// in blocks of at most blockSymbols symbols, each with its own table set: the first set of a
// member that starts afresh is read by the decoder before any symbol; every later one follows
// a table switch coded with the tables in force (the LZ switch, or the audio switch of the
// channel whose turn it is), even at the start of a solid member, whose decoder still holds the
// tables of the member before.
#include <algorithm>

#include "archive/writer/encoder.h"

namespace {

// The coded steps of one block in audio mode: (channel, delta) per byte.
struct AudioToken {
  std::uint8_t channel;
  std::uint8_t delta;
};

void start_afresh(EncoderModel& model) {
  model.history = MatchHistory{};
  model.audio = AudioState{};
  model.audioMode = false;
  model.previousLengths.fill(0);
  model.window.clear();
}

// Announces a new table set with the switch symbol of the tables in force.
void put_switch(BitOutput& out, const EncoderModel& model) {
  if (model.audioMode) {
    model.audioTables[model.audio.current].put(out, kAudioTableSwitch);
  } else {
    model.main.put(out, kTableSwitch);
  }
}

// A symbol other than the switch, for the padding of an encrypted member: after the last
// byte the decoder may read one more symbol, and it must not be a switch.
void put_harmless(BitOutput& out, const EncoderModel& model) {
  const CodeTable& table = model.audioMode ? model.audioTables[model.audio.current] : model.main;
  const unsigned avoid = model.audioMode ? kAudioTableSwitch : kTableSwitch;
  for (unsigned symbol = 0; symbol < table.lengths.size(); ++symbol) {
    if (symbol != avoid && table.has(symbol)) return table.put(out, symbol);
  }
}

void put_token(BitOutput& out, const EncoderModel& model, const Token& token) {
  model.main.put(out, token.symbol);
  out.put(token.extra, token.extraBits);
  if (token.second == 0xFFFF) return;
  const CodeTable& second = token.symbol >= kMatchFirst ? model.distance : model.repeatLength;
  second.put(out, token.second);
  out.put(token.secondExtra, token.secondBits);
}

void encode_lz(EncoderModel& model, std::span<const std::uint8_t> data, const WriterOptions& options, bool fresh,
               BitOutput& out, WriterStats& stats) {
  std::vector<std::uint8_t> buffer = model.window;
  buffer.insert(buffer.end(), data.begin(), data.end());
  LzParser parser{buffer, model.window.size(), model.history, options.effort};
  std::vector<Token> tokens;
  for (bool first = true; parser.next_block(tokens, options.blockSymbols, stats); first = false, tokens.clear()) {
    std::vector<std::uint32_t> frequencies(kLzTableSize, 0);
    frequencies[kTableSwitch] = 1;  // the next set must be reachable
    for (const Token& token : tokens) {
      ++frequencies[token.symbol];
      if (token.second != 0xFFFF) {
        ++frequencies[token.second + (token.symbol >= kMatchFirst ? kMainSymbols : kMainSymbols + kDistanceSymbols)];
      }
    }
    auto main = code_lengths(std::span(frequencies).first(kMainSymbols));
    const auto distance = code_lengths(std::span(frequencies).subspan(kMainSymbols, kDistanceSymbols));
    const auto repeat = code_lengths(std::span(frequencies).subspan(kMainSymbols + kDistanceSymbols));
    main.insert(main.end(), distance.begin(), distance.end());
    main.insert(main.end(), repeat.begin(), repeat.end());
    if (!(first && fresh)) put_switch(out, model);
    write_tables(out, model, main, false, 0);
    ++stats.tableSets;
    for (const Token& token : tokens) put_token(out, model, token);
  }
}

void encode_audio(EncoderModel& model, std::span<const std::uint8_t> data, const WriterMember& member,
                  const WriterOptions& options, bool fresh, BitOutput& out, WriterStats& stats) {
  const int channels = member.audioChannels;
  std::size_t done = 0;
  for (bool first = true; done < data.size(); first = false) {
    // The table read that starts this block resets a channel beyond the new count.
    const int switching_channel = model.audio.current;
    AudioState state = model.audio;
    state.channelCount = channels;
    if (state.current >= channels) state.current = 0;
    const std::size_t count = std::min<std::size_t>(options.blockSymbols, data.size() - done);
    std::vector<AudioToken> tokens(count);
    std::vector<std::uint32_t> frequencies(kAudioSymbols * channels, 0);
    for (std::size_t i = 0; i < count; ++i) {
      const int channel = state.current;
      const std::uint32_t delta = audio_encode_byte(state.channels[channel], state.channelDelta, data[done + i]);
      tokens[i] = {static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(delta)};
      ++frequencies[channel * kAudioSymbols + delta];
      if (++state.current == channels) state.current = 0;
    }
    for (int channel = 0; channel < channels; ++channel) frequencies[channel * kAudioSymbols + kAudioTableSwitch] = 1;
    std::vector<std::uint8_t> lengths;
    for (int channel = 0; channel < channels; ++channel) {
      const auto part = code_lengths(std::span(frequencies).subspan(channel * kAudioSymbols, kAudioSymbols));
      lengths.insert(lengths.end(), part.begin(), part.end());
    }
    if (!(first && fresh)) {
      model.audio.current = switching_channel;
      put_switch(out, model);
    }
    write_tables(out, model, lengths, true, channels);
    ++stats.tableSets;
    for (const AudioToken& token : tokens) model.audioTables[token.channel].put(out, token.delta);
    model.audio = state;
    stats.audioBytes += count;
    done += count;
  }
}

}  // namespace

void encode_member(EncoderModel& model, std::span<const std::uint8_t> data, const WriterMember& member,
                   const WriterOptions& options, bool continues, bool pad_for_cipher, std::vector<std::uint8_t>& packed,
                   WriterStats& stats) {
  if (!continues) start_afresh(model);
  BitOutput out{packed};
  if (member.packing == MemberPacking::audio) {
    encode_audio(model, data, member, options, !continues, out, stats);
  } else {
    encode_lz(model, data, options, !continues, out, stats);
  }
  if (pad_for_cipher) put_harmless(out, model);
  out.align();
  // The window the next solid member may reach back into.
  model.window.insert(model.window.end(), data.begin(), data.end());
  if (model.window.size() > kWindowSize) model.window.erase(model.window.begin(), model.window.end() - kWindowSize);
}
