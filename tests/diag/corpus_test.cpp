// Every file of the shared corpus dropped on the inspector (anything may be dropped): each gives
// its log without failure (run under ASan+UBSan, these are the inspector's main hostile-input
// tests), real S3M modules are taken and their patterns end exactly at their packed length, and
// one real song's log is checked against values read from its bytes by hand.
#include <algorithm>
#include <map>
#include <random>

#include "diag_fixture.h"
#include "support/corpus.h"

namespace {

using CorpusTest = DiagTest;

bool is_s3m_module(const std::filesystem::path& file) {
  const std::string text = file.generic_string();
  return file.extension() == ".s3m" && text.find("/malformed/") == std::string::npos;
}

// Real files whose patterns give error lines, and which.
const std::map<std::string, std::vector<std::string>> kExpectedErrors = {
    // Written by Impulse Tracker with patterns shorter than 64 rows: unpacking runs on into the
    // next pattern's bytes.
    {"pachi-data__menu.s3m", {"error about ", "\t ** error **"}},
    // Its two enabled channels are numbers 0 and 3, and the check compares numbers with the count.
    {"openmpt-repo__test.s3m", {"\t ** error **"}},
};

bool has_line_starting(const std::vector<std::string>& lines, const std::string& prefix) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); });
}

TEST_F(CorpusTest, EveryFileGivesItsLogAndRealModulesAreTaken) {
  const auto files = corpus_all_files("");
  if (files.empty()) SKIP_WITHOUT_CORPUS("corpus at " QUORRBAL_CORPUS_DIR);
  std::size_t modules = 0;
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    const std::size_t shown_before = headless_opened_files().size();
    inspect_dropped_file(file.string().c_str());
    const std::vector<std::string> lines = log_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines[0].starts_with("enter load s3m, song is "));
    const bool taken = headless_opened_files().size() > shown_before;
    if (file.extension() != ".s3m") {
      EXPECT_FALSE(taken);
      EXPECT_EQ(lines.size(), 1u);
      continue;
    }
    if (!is_s3m_module(file)) continue;
    ++modules;
    EXPECT_TRUE(taken);
    EXPECT_EQ(lines.back().empty(), false);
    EXPECT_TRUE(has_line_starting(lines, "now get the "));
    EXPECT_FALSE(has_line_starting(lines, "is "));              // no row too long
    EXPECT_FALSE(has_line_starting(lines, "pattern out of"));   // nor data beyond the file
    EXPECT_FALSE(std::any_of(lines.begin(), lines.end(),
                             [](const std::string& l) { return l.find("runs past the end") != std::string::npos; }));
    // Every pattern ends at a remaining count of 0 (or -2), and every channel is in range.
    const auto expected = kExpectedErrors.find(file.filename().string());
    for (const std::string error : {"error about ", "\t ** error **"}) {
      const bool allowed = expected != kExpectedErrors.end() &&
                           std::find(expected->second.begin(), expected->second.end(), error) != expected->second.end();
      EXPECT_EQ(has_line_starting(lines, error), allowed) << error;
    }
  }
  EXPECT_GE(modules, 20u);
}

TEST_F(CorpusTest, ARealSongReadsAsItsBytesSay) {
  const auto path = std::filesystem::path(QUORRBAL_CORPUS_DIR) / "s3m/songs/njam-data__ritam.s3m";
  if (!std::filesystem::exists(path)) SKIP_WITHOUT_CORPUS("njam-data__ritam.s3m");
  inspect_dropped_file(path.string().c_str());
  const std::vector<std::string> lines = log_lines();
  ASSERT_GT(lines.size(), 60u);
  const std::vector<std::string> head = {
      "song '' created with ScreamTracker v3.20",
      "it's really an s3m .. fileVersion 2",
      "glb volume 64 .. speed 6 .. tempo 125",
      "there is 16 channels ..",
      "channels setting",
      "[0]->[0] (left)",
  };
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 7), head);
  const std::vector<std::string> orders = {
      "there is 10 patterns and 18 order ..",
      "order list .. [2.0.5.4.7.6.1.0.4.0.7.6.0.1.7.8.9.255]",
      "finally there are 17 orders..",
      "there are 19 samples, load them..",
      "",
      "samples___",
      " 1\t| unpacked | vol 64 | sze 9226\t 8bits  mono \t\t\t|         BASS.001\t| bass.001 (no\xffheader)",
  };
  const auto at = std::find(lines.begin(), lines.end(), orders[0]);
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(std::vector<std::string>(at, at + 7), orders);
  const auto dump = std::find(lines.begin(), lines.end(), " channel 1 of pattern 0");
  ASSERT_EQ(lines.end() - dump, 65);
  EXPECT_EQ(dump[1], "A-4 2");
}

// What inspecting bytes may do, whatever they hold: a file with the module marker gets more
// than its first line (at least the song's name), one without gets the first line alone; and of
// the file's bytes only the order count and the flags byte of an invalid sample change.
void expect_inspected_as_promised(const std::vector<std::uint8_t>& bytes, const std::uint8_t* image,
                                  const S3mSummary* summary, const std::vector<std::string>& lines) {
  const bool marked = bytes.size() > 29 && bytes[28] == 0x1A && (bytes[29] == 16 || bytes[29] == 17);
  if (marked) {
    EXPECT_GE(lines.size(), 2u);
  } else {
    EXPECT_EQ(lines.size(), 1u);
  }
  std::vector<std::size_t> allowed;
  if (summary != nullptr) {
    allowed = {32, 33};
    for (std::size_t j = 0; j < summary->sampleTableSize; ++j) {
      if (summary->samples[j] != nullptr) allowed.push_back(static_cast<std::size_t>(summary->samples[j]->flags - image));
    }
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (image[i] != bytes[i] && std::find(allowed.begin(), allowed.end(), i) == allowed.end()) {
      ADD_FAILURE() << "byte " << i << " of the file changed";
      return;
    }
  }
}

// Real modules cut short and with bytes changed at random (a fixed seed): each gives its log
// as promised, and the sanitizer builds see no read outside the file.
TEST_F(CorpusTest, CutAndCorruptedRealModulesGiveTheirLogs) {
  const auto files = corpus_files("s3m", ".s3m");
  if (files.empty()) SKIP_WITHOUT_CORPUS("S3M corpus");
  std::mt19937 random(1234);
  const auto inspect_as_promised = [&](const std::vector<std::uint8_t>& bytes) {
    log_clear();
    const S3mSummary* summary = inspect(bytes);
    expect_inspected_as_promised(bytes, last_image(), summary, log_lines());
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    const std::vector<std::uint8_t> bytes = read_file_bytes(file);
    for (std::size_t cut : {std::size_t{30}, std::size_t{48}, std::size_t{97}, bytes.size() / 3, bytes.size() / 2, bytes.size() - 1}) {
      inspect_as_promised(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(cut, bytes.size()))));
    }
    for (int round = 0; round < 8; ++round) {
      std::vector<std::uint8_t> corrupted = bytes;
      for (int k = 0; k < 16; ++k) {
        // Mostly the header and the tables, where the counts and parapointers are.
        const std::size_t span = round % 2 == 0 ? std::min<std::size_t>(corrupted.size(), 1024) : corrupted.size();
        corrupted[random() % span] = static_cast<std::uint8_t>(random());
      }
      inspect_as_promised(corrupted);
    }
  }
}

}  // namespace
