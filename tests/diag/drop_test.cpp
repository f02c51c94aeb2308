// The drop hook: the log is emptied, the file loaded and inspected, the log shown for an S3M
// module; the previous drop's bytes and inspection are given back at the next drop.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "base/registry.h"
#include "diag/internal.h"
#include "diag_fixture.h"
#include "support/s3m_writer.h"

namespace {

using DropTest = DiagTest;

std::string write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

TEST_F(DropTest, ADroppedModuleIsDescribedInTheEmptiedLogWhichIsThenShown) {
  log_line("left from before");
  S3mModule module;
  module.patterns.resize(1);
  const std::string path = write_file(folder / "song.s3m", s3m_bytes(module));
  inspect_dropped_file(path.c_str());
  const std::vector<std::string> lines = log_lines();
  ASSERT_GT(lines.size(), 20u);
  EXPECT_TRUE(lines[0].starts_with("enter load s3m, song is 0 ko size and is at 0x"));
  EXPECT_EQ(lines[1], "song 'crafted' created with ScreamTracker v3.20");
  EXPECT_EQ(lines.back(), "~~~ 0");
  EXPECT_EQ(headless_opened_files(), std::vector<std::string>{logFile});
}

TEST_F(DropTest, AFileThatIsNoModuleOrCannotBeReadGivesOneLineAndNoViewer) {
  const std::string text = write_file(folder / "notes.txt", std::vector<std::uint8_t>(100, 'a'));
  inspect_dropped_file(text.c_str());
  ASSERT_EQ(log_lines().size(), 1u);
  EXPECT_TRUE(log_lines()[0].starts_with("enter load s3m, song is 0 ko size and is at 0x"));

  inspect_dropped_file((folder / "missing.s3m").string().c_str());
  EXPECT_EQ(log_lines(), std::vector<std::string>{"enter load s3m, song is 0 ko size and is at 0x0"});

  const std::string empty = write_file(folder / "empty", {});
  inspect_dropped_file(empty.c_str());
  ASSERT_EQ(log_lines().size(), 1u);
  EXPECT_TRUE(headless_opened_files().empty());
}

std::vector<void*> g_released;
void record_release(void* block) {
  g_released.push_back(block);
  std::free(block);
}

// Each drop gives back the one before, whole: every block of the inspection's registry, the
// registry's own array and the file's bytes, each once; the inspection of the drop itself stays
// until the next one. (The sanitizers see no leak and no use of freed bytes.)
TEST_F(DropTest, EachDropGivesBackThePreviousFileAndInspection) {
  S3mModule module;
  module.instruments.resize(3);
  module.patterns.resize(2);
  const std::string path = write_file(folder / "song.s3m", s3m_bytes(module));
  g_released.clear();
  registry_set_release_function(record_release);
  // What the drop that is kept holds: the file's bytes and the count of its inspection's blocks.
  const auto kept = [] {
    const S3mSummary* summary = diag_state().droppedSummary;
    EXPECT_NE(summary, nullptr);
    return std::pair{diag_state().droppedImage, summary != nullptr ? registry_count(summary->registry) : 0};
  };
  inspect_dropped_file(path.c_str());
  EXPECT_TRUE(g_released.empty());
  const std::vector<std::string> first = log_lines();
  for (int drop = 0; drop < 3; ++drop) {
    const auto [image, blocks] = kept();
    ASSERT_GT(blocks, 0u);
    g_released.clear();
    if (drop < 2) {
      inspect_dropped_file(path.c_str());
    } else {
      diag_reset();
    }
    EXPECT_EQ(g_released.size(), blocks + 2) << "its blocks, the registry's array and the file";
    EXPECT_EQ(std::count(g_released.begin(), g_released.end(), image), 1);
    std::sort(g_released.begin(), g_released.end());
    EXPECT_EQ(std::adjacent_find(g_released.begin(), g_released.end()), g_released.end()) << "each given back once";
  }
  registry_set_release_function(nullptr);
  // The same file gives the same log, but for the address of its bytes.
  std::vector<std::string> again = log_lines();
  ASSERT_EQ(again.size(), first.size());
  EXPECT_EQ(std::vector<std::string>(again.begin() + 1, again.end()),
            std::vector<std::string>(first.begin() + 1, first.end()));
  EXPECT_EQ(headless_opened_files().size(), 3u);
}

void discard(const char*, int) {}

TEST_F(DropTest, WithASinkNothingIsWrittenAndNoViewerIsAskedFor) {
  log_line("kept");
  log_set_sink(discard);
  S3mModule module;
  const std::string path = write_file(folder / "song.s3m", s3m_bytes(module));
  inspect_dropped_file(path.c_str());
  EXPECT_EQ(log_text(), "kept\n");
  EXPECT_TRUE(headless_opened_files().empty());
}

}  // namespace
