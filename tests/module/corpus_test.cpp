// Real modules from the shared corpus: every one loads with the invariants holding (files
// under malformed/ may also be refused), and cut or corrupted copies load or fail cleanly.
// Run under ASan+UBSan, these are the loader's main hostile-input tests.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <random>

#include "module/module_check.h"
#include "player/player.h"
#include "support/corpus.h"
#include "support/xm_writer.h"

namespace {

// Loads bytes; a module that loads must satisfy every invariant. Returns whether it loaded.
bool load_and_check(std::span<const std::uint8_t> bytes, const std::string& what) {
  ModuleContext* context = load_xm_bytes(bytes);
  if (!context) return false;
  const char* failure = module_invariant_failure(context);
  EXPECT_EQ(failure, nullptr) << what << ": " << failure;
  module_context_free(context);
  return true;
}

std::vector<std::filesystem::path> corpus_modules() { return corpus_files("xm", ".xm"); }

std::vector<std::uint8_t> corpus_module(const char* relative) {
  return read_file_bytes(std::filesystem::path(QUORRBAL_CORPUS_DIR) / "xm" / relative);
}

// Real files that the format's rules refuse, and why; none at present. Files under malformed/
// may go either way.
const std::map<std::string, const char*> expected_refusals = {};

TEST(XmCorpus, EveryModuleLoads) {
  const auto files = corpus_modules();
  if (files.empty()) SKIP_WITHOUT_CORPUS("XM corpus");
  for (const auto& file : files) {
    const std::vector<std::uint8_t> bytes = read_file_bytes(file);
    const bool loaded = load_and_check(bytes, file.string());
    if (file.parent_path().filename() == "malformed") continue;
    EXPECT_EQ(loaded, !expected_refusals.contains(file.filename().string())) << file;
  }
}

struct ContextDeleter {
  void operator()(ModuleContext* context) const { module_context_free(context); }
};

// Two real songs in the loader's rarer paths, checked against values read from their bytes by
// hand: an instrument of 23 samples, and the older layout of version 1.02.
TEST(XmCorpus, RealModulesInTheRarerLayoutsLoadWithTheirData) {
  const std::vector<std::uint8_t> grass = corpus_module("songs/libxmp__grass_near_the_house.xm");
  const std::vector<std::uint8_t> dontyou = corpus_module("quirks/libxmp__dontyou.xm");
  if (grass.empty() || dontyou.empty()) SKIP_WITHOUT_CORPUS("XM corpus");

  std::unique_ptr<ModuleContext, ContextDeleter> context(load_xm_bytes(grass));
  ASSERT_TRUE(context);
  EXPECT_EQ(context->instruments[0].sampleCount, 16);
  const Sample& solo = *context->instruments[6].samples[0];  // after the 23 samples' data
  ASSERT_EQ(solo.length, 15133u);
  EXPECT_EQ(solo.relativeNote, 22);
  EXPECT_EQ(solo.data[1000], 16128);

  context.reset(load_xm_bytes(dontyou));
  ASSERT_TRUE(context);
  EXPECT_EQ(context->patternCount, 21);
  EXPECT_EQ(context->patterns[20].rows, 64);
  const PatternCell& first = context->patterns[0].cells[0];
  EXPECT_EQ((std::array{first.note, first.instrument, first.effect, first.param}),
            (std::array<std::uint8_t, 4>{65, 4, 0x0C, 0x0A}));  // E-5, instrument 4, volume 10
  const Sample& remix = *context->instruments[0].samples[0];  // data after all the patterns
  ASSERT_EQ(remix.length, 7330u);
  EXPECT_EQ(remix.data[2], -768);
  EXPECT_EQ(remix.data[3], 4864);
  const Sample& last = *context->instruments[20].samples[0];  // ends at the file's end
  ASSERT_EQ(last.length, 10970u);
  EXPECT_EQ(last.data[1000], 4096);
  EXPECT_EQ(last.data[10848], 256);  // its last sound, 121 frames before the end
}

TEST(XmCorpus, EveryPrefixOfAModuleLoadsOrFailsCleanly) {
  const std::vector<std::uint8_t> bytes = corpus_module("quirks/libxmp__JUHO_-_Ihana_paiva.xm");
  if (bytes.empty()) SKIP_WITHOUT_CORPUS("XM corpus");
  // Once the channel count (offset 68) is in, the rest reads as zeros: empty cells, silence.
  constexpr std::size_t kChannelCountEnd = 69;
  for (std::size_t length = 0; length <= bytes.size(); ++length) {
    const bool loaded = load_and_check(std::span(bytes).first(length), "prefix " + std::to_string(length));
    EXPECT_EQ(loaded, length >= kChannelCountEnd) << "prefix " << length;
  }
}

TEST(XmCorpus, RandomByteFlipsLoadOrFailCleanly) {
  const char* modules[] = {"quirks/libxmp__JUHO_-_Ihana_paiva.xm", "songs/njam-data__dali.xm",
                           "tests/openmpt/pathead.xm", "quirks/libxmp__dontyou.xm"};
  std::mt19937 random(20261212);
  for (const char* name : modules) {
    const std::vector<std::uint8_t> original = corpus_module(name);
    if (original.empty()) SKIP_WITHOUT_CORPUS("XM corpus");
    for (int round = 0; round < 300; ++round) {
      std::vector<std::uint8_t> bytes = original;
      const int flips = 1 + static_cast<int>(random() % 8);
      for (int f = 0; f < flips; ++f) {
        // Mostly the headers, where one byte changes the most.
        const std::size_t span = random() % 4 ? std::min<std::size_t>(bytes.size(), 400) : bytes.size();
        bytes[random() % span] = static_cast<std::uint8_t>(random());
      }
      load_and_check(bytes, std::string(name) + " round " + std::to_string(round));
    }
  }
}

}  // namespace
