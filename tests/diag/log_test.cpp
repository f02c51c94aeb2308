// The debug log: which file each write goes to, append and empty, the printf conversions the log
// uses, lines cut at the shared buffer's size, and the sink.
#include <cstring>

#include "base/text_buffer.h"
#include "diag_fixture.h"

namespace {

using LogTest = DiagTest;

// Before any path is given here, log_path() already equals the fixture's logFile, so writes with a
// null path go to that file. A newline flag of 0 leaves the line open, and the next write
// continues it on the same line.
TEST_F(LogTest, WritesWithoutAPathAppendToTheLastPathAndANullTextEmptiesIt) {
  log_write("first", nullptr, 1);
  log_write("second", nullptr, 0);  // no line break
  log_write(" and more", nullptr, 1);
  EXPECT_EQ(log_text(), "first\nsecond and more\n");
  EXPECT_STREQ(log_path(), logFile.c_str());

  // Giving a path moves the log to that file for good. The following null-path write lands there
  // too, and the first file keeps only what it held before.
  const std::string other = (folder / "other.log").string();
  log_write("elsewhere", other.c_str(), 1);
  log_write("after", nullptr, 1);
  EXPECT_EQ(log_text(), "first\nsecond and more\n");  // the old file is left alone
  std::ifstream in(other);
  std::string line1, line2;
  std::getline(in, line1);
  std::getline(in, line2);
  EXPECT_EQ(line1, "elsewhere");
  EXPECT_EQ(line2, "after");

  // A null text with a null path truncates the current file, which is now the other one, to zero
  // bytes.
  log_write(nullptr, nullptr, 1);
  EXPECT_EQ(std::filesystem::file_size(other), 0u);
}

// The path string dies at the closing brace after being overwritten with 'x's. The later write can
// only reach copied.log if the log holds its own copy of the text, not the caller's pointer.
TEST_F(LogTest, KeepsItsOwnCopyOfTheCallersPath) {
  {
    std::string temporary = (folder / "copied.log").string();
    // A null text with a path sets the log's path without adding any text.
    log_write(nullptr, temporary.c_str(), 1);
    temporary.assign(temporary.size(), 'x');  // the caller's text changes and goes away
  }
  log_write("still here", nullptr, 1);
  EXPECT_EQ(log_path(), (folder / "copied.log").string());
  EXPECT_TRUE(std::filesystem::exists(folder / "copied.log"));
}

TEST_F(LogTest, AFileThatCannotBeOpenedDropsTheWriteButBecomesThePath) {
  // The parent folder does not exist, so opening the file fails.
  const std::string unreachable = (folder / "no such folder" / "debug.log").string();
  log_write("lost", unreachable.c_str(), 1);
  log_printf("lost too %i", 1);
  // Both writes are dropped without error, yet the path is still remembered. The printf after it
  // tries the same unreachable file, and nothing reaches log_text().
  EXPECT_STREQ(log_path(), unreachable.c_str());
  EXPECT_FALSE(std::filesystem::exists(unreachable));
  EXPECT_EQ(log_text(), "");
}

TEST_F(LogTest, WithoutAnyPathTheLogIsDebugLogInTheWorkingDirectory) {
  // diag_reset leaves no path at all. The default it falls back to is relative, so the working
  // directory is moved to the test folder before writing and restored before the checks.
  diag_reset();
  EXPECT_EQ(log_path(), nullptr);
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);  // this test's own folder, never the caller's
  log_write("hello", nullptr, 1);
  log_printf("%s", "world");
  std::filesystem::current_path(previous);
  // The stored path stays relative after the working directory is restored, which is why the file
  // is then read through folder.
  EXPECT_STREQ(log_path(), "./debug.log");
  std::ifstream in(folder / "debug.log");
  std::string line1, line2;
  std::getline(in, line1);
  std::getline(in, line2);
  EXPECT_EQ(line1, "hello");
  EXPECT_EQ(line2, "world");
}

TEST_F(LogTest, PrintfWritesOneLineWithTheConversionsTheLogUses) {
  // 4000000000 does not fit an int but prints through %u. %x gives lower-case and %X upper-case
  // hex digits for the same value.
  log_printf("%i|%d|%u|%x|%X|%c|%s", -12, 34, 4000000000u, 0xBEEF, 0xBEEF, 'q', "text");
  // A width pads on the left with spaces, a leading 0 pads with zeros and '-' pads on the right.
  // For example, %4i of 0 gives three spaces and 0, and %02X of 0xA gives 0A.
  log_printf("[%2i][%3i][%4i.%4i][%02X][%08x][%-4s][%16s]", 7, 5, 0, 1000, 0xA, 0x1A2B, "ab", "hat.raw");
  // The expected text shows a hex value with its top bit set printed in full, and the int made
  // from 0x80000000u printed as -2147483648.
  log_printf("0x%X %i", 0x8000000Fu, static_cast<int>(0x80000000u));
  log_printf("no conversion");
  const std::vector<std::string> lines = log_lines();
  const std::vector<std::string> expected = {
      "-12|34|4000000000|beef|BEEF|q|text",
      "[ 7][  5][   0.1000][0A][00001a2b][ab  ][         hat.raw]",
      "0x8000000F -2147483648",
      "no conversion",
  };
  EXPECT_EQ(lines, expected);
}

TEST_F(LogTest, ALongFormattedLineIsCutAt255CharactersInTheSharedBuffer) {
  const std::string long_text(400, 'a');
  // 400 'a's plus "tail" exceed the cap. The line keeps the first 255 'a's plus the line break, so
  // "tail" is lost entirely.
  log_printf("%s%s", long_text.c_str(), "tail");
  EXPECT_EQ(log_text(), std::string(255, 'a') + "\n");
  // Afterwards the shared text_buffer still holds the cut line, so anything else using that buffer
  // has its contents replaced by log_printf.
  EXPECT_EQ(std::strlen(text_buffer().data()), 255u);  // the line was formatted in the shared buffer
  // The 300-wide field overflows as well. The "[" plus 254 of the 299 padding spaces fill the 255
  // characters, so neither the 5 nor the "]" appears.
  log_printf("[%300i]", 5);
  EXPECT_EQ(log_lines().back(), "[" + std::string(254, ' '));
}

// The sink is a plain function, so it stores each text and newline flag it receives here, in
// order. The test clears this global first so that earlier runs leave nothing behind.
std::vector<std::pair<std::string, int>> g_sunk;
void sink(const char* text, int newline) { g_sunk.emplace_back(text, newline); }

TEST_F(LogTest, ASinkTakesTheTextsInsteadOfTheFile) {
  g_sunk.clear();
  log_write("in the file", nullptr, 1);
  log_set_sink(sink);
  EXPECT_TRUE(log_has_sink());
  log_write(nullptr, nullptr, 1);  // emptying touches nothing
  log_write("piece", nullptr, 0);
  // A formatted line reaches the sink as one call with newline flag 1.
  log_printf("line %i", 2);
  log_set_sink(nullptr);
  log_write("back in the file", nullptr, 1);
  const std::vector<std::pair<std::string, int>> expected = {{"piece", 0}, {"line 2", 1}};
  EXPECT_EQ(g_sunk, expected);
  // Passing nullptr removes the sink and writes return to the file. The file still holds the line
  // from before the sink, which shows that the emptying call made under the sink did not truncate
  // it.
  EXPECT_EQ(log_text(), "in the file\nback in the file\n");
}

}  // namespace
