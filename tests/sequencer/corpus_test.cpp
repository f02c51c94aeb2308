// Real modules from the shared corpus through the loader and the sequencer: the tick trace is
// the same from run to run, and ten minutes of song time of every module tick without a fault
// and leave every voice in a state the mixer can play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "module/hooks.h"
#include "player/player.h"
#include "module/channel.h"
#include "sequencer/tick_trace.h"
#include "sequencer/voice_update.h"
#include "support/corpus.h"

namespace {

namespace fs = std::filesystem;

// >>an in-memory stream: the descriptor is a MemoryFile, opened as a cursor over it

struct MemoryFile {
  std::vector<std::uint8_t> bytes;
};

struct Cursor {
  const MemoryFile* file;
  std::int64_t position;
};

void* open_file(void* descriptor) {
  return new Cursor{static_cast<const MemoryFile*>(descriptor), 0};
}

void close_file(void* handle) { delete static_cast<Cursor*>(handle); }

void read_file(void* buffer, std::int32_t count, void* handle) {
  auto* c = static_cast<Cursor*>(handle);
  const auto size = static_cast<std::int64_t>(c->file->bytes.size());
  const std::int64_t n = std::clamp<std::int64_t>(std::min<std::int64_t>(count, size - c->position), 0, count);
  if (n > 0) std::memcpy(buffer, c->file->bytes.data() + c->position, static_cast<std::size_t>(n));
  c->position += n;
}

void* seek_file(void* handle, std::int32_t offset, std::int32_t origin) {
  auto* c = static_cast<Cursor*>(handle);
  const std::int64_t base = origin == kSeekFromCurrent ? c->position
                       : origin == kSeekFromEnd   ? static_cast<std::int64_t>(c->file->bytes.size())
                                                   : 0;
  c->position = std::clamp<std::int64_t>(base + offset, 0, static_cast<std::int64_t>(c->file->bytes.size()));
  return handle;
}

std::int32_t tell_file(void* handle) { return static_cast<std::int32_t>(static_cast<Cursor*>(handle)->position); }

// >>corpus access

fs::path corpus_dir() { return fs::path(QUORRBAL_CORPUS_DIR); }

std::vector<fs::path> corpus_modules() {
  std::vector<fs::path> found;
  const fs::path root = corpus_dir() / "xm";
  std::error_code error;
  if (!fs::is_directory(root, error)) return found;
  for (const auto& entry : fs::recursive_directory_iterator(root, error)) {
    if (entry.is_regular_file() && entry.path().extension() == ".xm") found.push_back(entry.path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

MemoryFile read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {})};
}

// Loads a module and resets it for playing; null when the loader refuses it.
ModuleContext* start_module(MemoryFile* file) {
  player_set_hooks({open_file, close_file, read_file, seek_file, tell_file, nullptr, nullptr,
                   nullptr});
  ModuleContext* ctx = module_context_create(file, nullptr);
  if (ctx != nullptr) reset_playing_state(ctx, 0);
  return ctx;
}

std::string trace(const fs::path& path, int tick_count) {
  MemoryFile file = read_whole(path);
  ModuleContext* ctx = start_module(&file);
  if (ctx == nullptr) return {};
  std::string text;
  std::vector<char> buffer(kTickTraceCapacity);
  for (int t = 0; t < tick_count; t++) text.append(buffer.data(), trace_tick(ctx, buffer));
  module_context_free(ctx);
  return text;
}

// What the mixer relies on: the channel's voice is one of its pair, a sounding voice starts
// inside its sample, and the step fits the mixer's 8.24 form.
void expect_playable(const ModuleContext* ctx, const std::string& name) {
  for (int c = 0; c < ctx->channelCount; c++) {
    const Voice* v = channels[static_cast<std::size_t>(c)].voice;
    ASSERT_TRUE(v == &voices[static_cast<std::size_t>(c)] || v == &voices[static_cast<std::size_t>(c) + 32])
        << name << " channel " << c;
    ASSERT_LT(v->step, 256) << name;
    ASSERT_GE(v->step, 0) << name;
    if (v->sample != nullptr && v->sample->length > 0) {
      ASSERT_LT(v->position, v->sample->loopStart + v->sample->loopLength) << name;
    }
  }
}

// The last position line of a trace.
std::string last_position(const std::string& trace) {
  const std::size_t at = trace.rfind("\no ");
  return at == std::string::npos ? std::string{} : trace.substr(at + 1, trace.find('\n', at + 1) - at - 1);
}

// Each pick is pinned where it stands after 3000 ticks (its speeds, breaks, jumps and loops
// all count), and must trace the same on a second run.
TEST(CorpusTest, TracesReachTheirPinnedPositionsTheSameFromRunToRun) {
  const struct {
    const char* pick;
    const char* after3000;
  } picks[] = {{"xm/songs/libxmp__roadblas.xm", "o 17 r 13 t  2"},
               {"xm/songs/njam-data__dali.xm", "o  7 r 51 t  5"},
               {"xm/songs/bomberclone-data__cerror-bomberclone_numero_2.xm", "o  8 r 62 t  1"}};
  int traced = 0;
  for (const auto& [pick, after3000] : picks) {
    const fs::path path = corpus_dir() / pick;
    if (!fs::exists(path)) continue;
    const std::string first = trace(path, 3000);
    ASSERT_FALSE(first.empty()) << pick;
    EXPECT_EQ(first.rfind("o  0 r  0 t  0\n", 0), 0u) << pick;
    EXPECT_EQ(last_position(first), after3000) << pick;
    EXPECT_NE(first.find(" on "), std::string::npos) << pick << ": no voice ever sounds";
    EXPECT_EQ(trace(path, 3000), first) << pick;
    traced++;
  }
  if (traced == 0) SKIP_WITHOUT_CORPUS("corpus at " + corpus_dir().string());
}

// The first tick of an Amiga-period module, exactly: notes, instruments, periods, the
// frequencies 14317056 / period, full volume at centre panning, levels 63 a side.
TEST(CorpusTest, TheFirstTickOfARealModuleIsPinned) {
  const fs::path path = corpus_dir() / "xm/songs/libxmp__roadblas.xm";
  if (!fs::exists(path)) SKIP_WITHOUT_CORPUS(path.string());
  EXPECT_EQ(trace(path, 1),
            "o  0 r  0 t  0\n"
            "  c00 n  0 i  0 p     0 v  0 pan   0 ve  0 pe  0 fo     0 -> v00 off f     0 L  0 R  0 pos0\n"
            "  c01 n 56 i 14 p  1078 v 64 pan 128 ve 64 pe 32 fo 65536 -> v01 on  f 13281 L 63 R 63 pos0\n"
            "  c02 n 44 i  0 p  2156 v 64 pan 128 ve 64 pe 32 fo 65536 -> v02 on  f  6640 L 63 R 63 pos0\n"
            "  c03 n 55 i  2 p  1109 v 64 pan 128 ve 64 pe 32 fo 65536 -> v03 on  f 12909 L 63 R 63 pos0\n");
}

TEST(CorpusTest, TenMinutesOfEveryModuleTickSafely) {
  const std::vector<fs::path> modules = corpus_modules();
  if (modules.empty()) SKIP_WITHOUT_CORPUS("corpus at " + corpus_dir().string());
  constexpr std::int64_t kFrames = 10LL * 60 * 44100;
  int played = 0;
  for (const fs::path& path : modules) {
    MemoryFile file = read_whole(path);
    ModuleContext* ctx = start_module(&file);
    if (ctx == nullptr) continue;  // refused by the loader
    const std::string name = path.filename().string();
    for (std::int64_t frames = 0; frames < kFrames; frames += ctx->framesPerTick) {
      ctx->tickFunction(ctx);
      ASSERT_GE(ctx->framesPerTick, 1) << name;
      ASSERT_GE(ctx->orderPosition, 0) << name;
      ASSERT_LT(ctx->orderPosition, std::max<std::int32_t>(ctx->songLength, 1)) << name;
      if (ctx->tick == 0) expect_playable(ctx, name);
      if (::testing::Test::HasFatalFailure()) break;
    }
    module_context_free(ctx);
    played++;
  }
  EXPECT_GT(played, 0);
}

}  // namespace
