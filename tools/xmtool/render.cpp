// The --render mode: the module through exactly the game's mixing path (mix_block, block after
// block, no device) into a WAV file of 44,100-Hz 16-bit stereo, until the song wraps or for the
// time asked, with a progress bar on a terminal.
#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "audio/mixer.h"
#include "base/byte_writer.h"
#include "base/output_format.h"
#include "platform/system.h"
#include "player/player.h"
#include "tools/xmtool/xmtool.h"

namespace {

// Handing the file to unique_ptr with this deleter closes it on every return from run_render,
// including the early error returns.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The 44-byte header of a PCM WAV file holding data_bytes of 16-bit stereo at the output rate.
std::array<std::uint8_t, 44> wav_header(std::uint32_t data_bytes) {
  // The first 16 bytes are spelled out here, and every byte not listed starts at zero until the
  // stores below fill it in.
  std::array<std::uint8_t, 44> h{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  // The RIFF size counts everything after its own first 8 bytes: the 36 remaining header bytes
  // plus the sample data.
  store_le32(h, 4, 36 + data_bytes);
  store_le32(h, 16, 16);  // format chunk size
  store_le16(h, 20, 1);   // PCM
  store_le16(h, 22, kOutputChannels);
  store_le32(h, 24, kOutputRate);
  store_le32(h, 28, kOutputRate * kOutputBytesPerFrame);
  store_le16(h, 32, kOutputBytesPerFrame);
  store_le16(h, 34, kOutputBitsPerSample);
  h[36] = 'd', h[37] = 'a', h[38] = 't', h[39] = 'a';
  store_le32(h, 40, data_bytes);
  return h;
}

// Keeps only the part after the last '/' and drops everything from the last '.', so
// "songs/intro.xm" gives "intro.wav", "a.b.xm" gives "a.b.wav", and a name with no dot keeps all
// of it.
std::string default_output(const std::string& module) {
  const std::size_t slash = module.find_last_of('/');
  std::string name = module.substr(slash == std::string::npos ? 0 : slash + 1);
  const std::size_t dot = name.find_last_of('.');
  return name.substr(0, dot == std::string::npos ? name.size() : dot) + ".wav";
}

void show_progress(const ModuleContext& context, double seconds, double limit, bool timed) {
  constexpr int kWidth = 40;
  // The max with 1 keeps an empty order list from dividing by zero.
  const double share = timed ? seconds / limit
                             : static_cast<double>(context.orderPosition) / std::max<int>(context.songLength, 1);
  const int filled = static_cast<int>(share * kWidth);
  // The precision prints only `filled` of the 40 '#' and the width pads with spaces, so a share of
  // 0.25 draws 10 marks.
  std::fprintf(stderr, "\r[%-*.*s] %6.1f s  order %3d/%d", kWidth, filled,
               "########################################", seconds, context.orderPosition,
               static_cast<int>(context.songLength));
  std::fflush(stderr);
}

int run_render(ModuleContext& context, const ToolOptions& options, std::FILE* out) {
  const std::string path = options.output.empty() ? default_output(options.path) : options.output;
  File file{std::fopen(path.c_str(), "wb")};
  if (!file) {
    std::fprintf(stderr, "xmtool: cannot write %s\n", path.c_str());
    return 1;
  }
  const bool timed = options.seconds > 0;
  const double limit = timed ? options.seconds : kLongestSongSeconds;
  const bool terminal = platform_stream_is_terminal(stderr);
  // The sizes are unknown until mixing ends, so a header with zero data is written first and
  // rewritten after the loop.
  const auto header = wav_header(0);
  std::fwrite(header.data(), 1, header.size(), file.get());

  // watch_for_wrap comes after the reset and swaps in its own tick function, so each tick run by
  // mix_block can flag a wrap.
  reset_playing_state(&context, 0);
  watch_for_wrap(context);
  mixer_open();
  const std::span<const std::uint32_t> ring = mixer_ring();
  std::uint64_t frames = 0;
  bool written = true;
  // The limit is checked only between whole blocks, so the file can run up to one block past it; a
  // timed render ignores wraps.
  for (int block = 0; written && frames < limit * kOutputRate && (timed || !song_wrapped()); ++block) {
    // The index is read before mix_block, and the ring words at that index are what get written.
    const std::int32_t index = mixer_block_index();
    mix_block(&context);
    written = std::fwrite(ring.data() + index * kBlockFrames, sizeof(std::uint32_t), kBlockFrames, file.get()) ==
              kBlockFrames;
    frames += kBlockFrames;
    if (terminal && block % 50 == 0) show_progress(context, double(frames) / kOutputRate, limit, timed);
  }
  mixer_close();
  if (terminal) std::fputc('\n', stderr);
  const auto final_header = wav_header(static_cast<std::uint32_t>(frames * kOutputBytesPerFrame));
  written = written && std::fseek(file.get(), 0, SEEK_SET) == 0 &&
            std::fwrite(final_header.data(), 1, final_header.size(), file.get()) == final_header.size();
  // Flushing surfaces buffered write errors; File closes the stream either way.
  if (!written || std::fflush(file.get()) != 0) {
    std::fprintf(stderr, "xmtool: writing %s failed\n", path.c_str());
    return 1;
  }
  std::fprintf(out, "%s: %.2f s of 44,100-Hz 16-bit stereo%s\n", path.c_str(), double(frames) / kOutputRate,
               timed ? "" : song_wrapped() ? ", one pass of the song" : ", cut at ten minutes");
  return 0;
}

const ToolMode kRender{"render", "mix the song into a WAV file (--out), as the game mixes it", run_render};
// Built at namespace scope, this registers the mode during static initialization.
const ModeRegistration kRegistration{kRender};

}  // namespace
