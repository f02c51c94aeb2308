// The S3M inspector on crafted files: the log line by line, the tables it keeps, and what it
// writes into the file. Every file is inspected from a block of exactly its size.
#include <algorithm>

#include "diag_fixture.h"
#include "support/s3m_writer.h"

namespace {

using InspectTest = DiagTest;

// Gives the lines from the first exact match of first to the end, or nothing if no line matches.
std::vector<std::string> tail_from(const std::vector<std::string>& lines, const std::string& first) {
  const auto at = std::find(lines.begin(), lines.end(), first);
  return {at, lines.end()};
}

// The lines from "now get the ... patterns" up to the blank line before the channel dump.
std::vector<std::string> pattern_lines(const std::vector<std::string>& lines) {
  // The start is the first line beginning "now get the ". With no dump title the end is the last
  // line, and every line from the start on is kept.
  auto at = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("now get the "); });
  auto end = std::find(at, lines.end(), " channel 1 of pattern 0");
  // The dump title is written as "\n channel 1 ...", so the blank line before it belongs to the
  // title and is stepped back over.
  if (end != at && end != lines.end()) --end;  // the blank line of "\n channel 1 ..."
  return {at, end};
}

// >>a whole file

S3mModule full_module() {
  S3mModule m;
  // 254 is skipped and 255 ends the list, so the log shows [0.1.255] and the order count in the
  // file becomes 2.
  m.orders = {0, 254, 1, 255};
  S3mInstrument kick;
  kick.fileName = "kick.raw";
  kick.name = "kick drum";
  kick.length = 1000;
  kick.loopEnd = 1000;
  // With flags 1 and loopEnd 1000 the sample line shows "looped [   0.1000]".
  kick.flags = 1;
  kick.volume = 48;
  kick.data.assign(32, 0x80);
  S3mInstrument comment;
  // Type 0 with an empty signature is listed as a row of stars, and its flags byte is overwritten
  // (see the next test).
  comment.type = 0;
  comment.name = "comment line";
  comment.signature = "";
  S3mInstrument hat;
  hat.fileName = "hat.raw";
  hat.name = "hi hat";
  hat.length = 50;
  hat.pack = 1;
  // pack 1 and flags 2 | 4 appear in the log as "packed" and "16bits stereo".
  hat.flags = 2 | 4;
  hat.data.assign(200, 0);
  m.instruments = {kick, comment, hat};
  S3mPattern first;
  // The dump shows the second channel: 0x41 prints as C#4 and 0x5B as B-5, each with its
  // instrument number.
  first.add(0, {.channel = 0, .note = 0x30, .instrument = 2})
      .add(0, {.channel = 1, .note = 0x41, .instrument = 1, .volume = 40, .command = 1, .info = 6})
      .add(5, {.channel = 1, .note = 254, .instrument = 3})
      .add(63, {.channel = 1, .note = 0x5B, .instrument = 2});
  m.patterns = {first, S3mPattern{}};
  return m;
}

TEST_F(InspectTest, AWholeModuleGivesEveryLineInItsOrder) {
  const std::vector<std::uint8_t> file = s3m_bytes(full_module());
  ASSERT_NE(inspect(file), nullptr);
  std::vector<std::string> expected = {
      first_line(last_image(), file.size()),
      "song 'crafted' created with ScreamTracker v3.20",
      "it's really an s3m .. fileVersion 2",
      "glb volume 64 .. speed 6 .. tempo 125",
      "there is 4 channels ..",
      "channels setting",
      "[0]->[0] (left)",
      "[1]->[1] (right)",
      "[2]->[2] (left)",
      "[3]->[3] (right)",
      "there is 2 patterns and 4 order ..",
      "order list .. [0.1.255]",
      "finally there are 2 orders..",
      "there are 3 samples, load them..",
      "",
      "samples___",
      " 1\t| unpacked | vol 48 | sze 1000\t 8bits  mono  | looped [   0.1000]\t|         kick.raw\t| kick drum",
      " 2 ************\t\t\t\t\t\t\t\t\t| comment line",
      " 3\t|  packed  | vol 64 | sze 50\t\t16bits stereo\t\t\t|          hat.raw\t| hi hat",
      "",
      "now get the 2 patterns",
      "\tload pattern   0 (from order  0)",
      "\tload pattern   1 (from order  1)",
      "",
      " channel 1 of pattern 0",
      "C#4 1",
  };
  // Rows 1–4 are empty, row 5 holds the note-off, rows 6–62 (57 rows) are empty, and row 63 holds
  // B-5: 64 rows after row 0's line.
  expected.insert(expected.end(), 4, "~~~ 0");
  expected.push_back("~~~ 3");  // a note-off is no note
  expected.insert(expected.end(), 57, "~~~ 0");
  expected.push_back("B-5 2");
  EXPECT_EQ(log_lines(), expected);
  // After a good inspection the log file is the one file asked for in the viewer.
  EXPECT_EQ(headless_opened_files(), std::vector<std::string>{logFile});
}

TEST_F(InspectTest, TheSummaryHoldsTheTablesAndTheFileIsChangedOnlyInItsTwoPlaces) {
  const std::vector<std::uint8_t> file = s3m_bytes(full_module());
  const S3mSummary* summary = inspect(file);
  ASSERT_NE(summary, nullptr);
  const std::uint8_t* image = last_image();

  // The order count now says 2, and the empty instrument's flags byte says 142; nothing else moved.
  std::vector<std::uint8_t> changed(image, image + file.size());
  // Bytes 32–33 hold the order count, little-endian: 4 in the written file, 2 after inspection.
  EXPECT_EQ(changed[32] | changed[33] << 8, 2);
  // s3m_instrument_offset gives the instrument header's start; the flags byte is at +31.
  const std::size_t comment_header = s3m_instrument_offset(file, 1);
  EXPECT_EQ(changed[comment_header + 31], kS3mInvalidSampleFlags);
  // Putting back the three changed bytes must give the original file exactly.
  changed[32] = file[32];
  changed[33] = file[33];
  changed[comment_header + 31] = file[comment_header + 31];
  EXPECT_EQ(changed, file);

  EXPECT_STREQ(summary->versionText, "ScreamTracker v3.20");
  EXPECT_EQ(summary->enabledChannels, 4);
  EXPECT_EQ(summary->masterVolume, 0x30);
  EXPECT_EQ(summary->stereo, 1);
  EXPECT_EQ(std::vector<std::uint8_t>(summary->orderList, summary->orderList + 3), (std::vector<std::uint8_t>{0, 1, 255}));
  ASSERT_EQ(summary->sampleTableSize, 3u);
  const S3mSampleInfo& kick = *summary->samples[0];
  EXPECT_EQ(kick.header, image + s3m_instrument_offset(file, 0));
  EXPECT_EQ(kick.length, 1000u);
  EXPECT_EQ(kick.c2Speed, 8363u);
  EXPECT_EQ(kick.looped, 1);
  EXPECT_NE(kick.data, nullptr);
  EXPECT_EQ(summary->samples[1]->data, nullptr);  // invalid: no data, no length
  EXPECT_EQ(summary->samples[2]->sixteenBit, 1);

  ASSERT_EQ(summary->patternTableSize, 2u);
  const std::uint8_t* cells = summary->patterns[0];
  ASSERT_NE(cells, nullptr);
  const auto cell = [&](int row, int channel) {
    // Cells are stored row by row, four channels per row. For example, row 63, channel 1 starts at
    // (63 * 4 + 1) * kS3mCellSize.
    const std::uint8_t* c = cells + (row * 4 + channel) * kS3mCellSize;
    return std::vector<std::uint8_t>(c, c + kS3mCellSize);
  };
  // Fields the pattern leaves unset read 255 for volume and command and 0 for info.
  EXPECT_EQ(cell(0, 0), (std::vector<std::uint8_t>{0x30, 2, 255, 255, 0}));
  EXPECT_EQ(cell(0, 1), (std::vector<std::uint8_t>{0x41, 1, 40, 1, 6}));
  // An untouched cell has note 255 and instrument 0.
  EXPECT_EQ(cell(1, 1), (std::vector<std::uint8_t>{255, 0, 255, 255, 0}));
  EXPECT_EQ(cell(63, 1), (std::vector<std::uint8_t>{0x5B, 2, 255, 255, 0}));
}

// >>early ends

struct EarlyEnd {
  const char* what;
  std::vector<std::uint8_t> file;
  bool secondLine;  // the song line comes before the signature check
};

// The file is taken by value, so each case gets its own changed copy.
std::vector<std::uint8_t> with_byte(std::vector<std::uint8_t> file, std::size_t at, std::uint8_t value) {
  file[at] = value;
  return file;
}

TEST_F(InspectTest, AFileThatIsNoS3mEndsEarlyWithNullAndAsksForNoViewer) {
  S3mModule big;
  big.instruments.resize(1);
  big.instruments[0].data.assign(5000, 1);
  const std::vector<std::uint8_t> module = s3m_bytes(big);
  S3mModule unknown_tracker;
  unknown_tracker.trackerVersion = 0x5132;
  unknown_tracker.signature = "SCRX";
  // secondLine is true only where the marker at bytes 28–29 passes and the song line is logged
  // before the SCRM check fails.
  const std::vector<EarlyEnd> cases = {
      {"empty", {}, false},
      {"shorter than the marker", std::vector<std::uint8_t>(29, 0x1A), false},
      {"no 0x1A at 28", with_byte(module, 28, 0x1B), false},
      {"type 18", with_byte(module, 29, 18), false},
      {"no SCRM", with_byte(module, 47, 'N'), true},
      {"no SCRM from another tracker", s3m_bytes(unknown_tracker), true},
      {"cut inside the signature", std::vector<std::uint8_t>(module.begin(), module.begin() + 46), true},
  };
  for (const EarlyEnd& c : cases) {
    SCOPED_TRACE(c.what);
    log_clear();
    EXPECT_EQ(inspect(c.file), nullptr);
    std::vector<std::string> expected = {first_line(last_image(), c.file.size())};
    if (c.secondLine) {
      // 0x5132 is stored little-endian with 0x51 at byte 41. Its top nibble 5 and its low 0x132
      // are printed as "unknow (5) v1.32".
      const bool other = c.file.size() > 41 && c.file[41] == 0x51;
      expected.push_back(other ? "song 'crafted' created with unknow (5) v1.32"
                               : "song 'crafted' created with ScreamTracker v3.20");
    }
    EXPECT_EQ(log_lines(), expected);
  }
  EXPECT_TRUE(headless_opened_files().empty());

  log_clear();
  // A null image of size 0 still logs the first line, with address 0.
  EXPECT_EQ(inspect_s3m(nullptr, 0), nullptr);
  EXPECT_EQ(log_lines(), std::vector<std::string>{"enter load s3m, song is 0 ko size and is at 0x0"});
}

TEST_F(InspectTest, TheFirstLineGivesTheSizeInKilobytes) {
  log_clear();
  // 5000 >> 10 = 4, so the first line says 4 ko. Byte 28 is 0, so there is no marker and nothing
  // else is logged.
  std::vector<std::uint8_t> file = with_byte(std::vector<std::uint8_t>(5000, 0), 28, 0);
  inspect(file);
  EXPECT_TRUE(log_lines().front().starts_with("enter load s3m, song is 4 ko size and is at 0x"));
}

// >>channels

TEST_F(InspectTest, ChannelSettingsGiveSidesNumbersAndTheMapOfEnabledChannels) {
  S3mModule m;
  m.channels = S3mModule::s3m_channels({3, 12, 20, 64, 200, 7});
  const S3mSummary* summary = inspect(s3m_bytes(m));
  ASSERT_NE(summary, nullptr);
  // channelTable holds one entry per slot for the sides and, from slot 32 on, the numbers.
  const std::vector<int> sides(summary->channelTable, summary->channelTable + 6);
  const std::vector<int> numbers(summary->channelTable + 32, summary->channelTable + 38);
  const std::vector<int> map(summary->channelMap, summary->channelMap + 7);
  EXPECT_EQ(sides, (std::vector<int>{-1, 1, 0, 42, 127, -1}));
  EXPECT_EQ(numbers, (std::vector<int>{4, 5, 5, 255, 255, 8}));
  // Enabled slots are numbered 0, 1, 2, 3 in order. Slots 3 and 4 are disabled and map to 255,
  // giving enabledChannels 4.
  EXPECT_EQ(map, (std::vector<int>{0, 1, 2, 255, 255, 3, 255}));
  EXPECT_EQ(summary->enabledChannels, 4);
  // The lines cover the first four slots, enabled or not.
  const std::vector<std::string> expected = {"channels setting", "[0]->[0] (left)", "[1]->[1] (right)",
                                             "[2]->[2] **error**)", "[3]->[255] (right)"};
  // Slot 2 prints "**error**)" in place of a side, and disabled slot 3 prints its map value 255.
  const std::vector<std::string> lines = tail_from(log_lines(), "channels setting");
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5), expected);
}

TEST_F(InspectTest, WithOneEnabledChannelTheDumpHasOnlyItsTitle) {
  S3mModule m;
  m.channels = S3mModule::s3m_channels({0});
  S3mPattern pattern;
  pattern.add(0, {.channel = 0, .note = 0x40, .instrument = 1});
  m.patterns = {pattern};
  ASSERT_NE(inspect(s3m_bytes(m)), nullptr);
  const std::vector<std::string> expected = {"\tload pattern   0 (from order  0)", "", " channel 1 of pattern 0"};
  const std::vector<std::string> lines = log_lines();
  // The dump is of the second channel, which does not exist here, so only its title follows the
  // pattern lines.
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()), expected);
}

// A channel number above the count is reported and its bytes passed over, counted all the
// same; a number equal to the count passes the check and is stored when its map entry allows.
TEST_F(InspectTest, AChannelNumberAboveTheCountIsReportedAndItsBytesSkipped) {
  S3mModule m;
  m.channels = S3mModule::s3m_channels({0, 255, 8});  // enabled: channels 0 and 2
  S3mPattern pattern;
  // Channel 5 is above the count of 2. Its entry is reported and its five data bytes are stepped
  // over, not read as cells.
  pattern.add(0, {.channel = 5, .note = 0x40, .instrument = 1, .volume = 9, .command = 2, .info = 3})
      .add(1, {.channel = 2, .note = 0x52, .instrument = 4})
      .add(2, {.channel = 1, .note = 0x52, .instrument = 4});  // a disabled channel: dropped quietly
  m.patterns = {pattern};
  const S3mSummary* summary = inspect(s3m_bytes(m));
  ASSERT_NE(summary, nullptr);
  const std::vector<std::string> expected = {
      "now get the 1 patterns", "\tload pattern   0 (from order  0)",
      "\t ** error ** channel number upper than max ! : 5"};
  EXPECT_EQ(pattern_lines(log_lines()), expected);  // no size error: the skipped bytes counted
  const std::vector<std::string> lines = log_lines();
  // After the title comes row 0 (empty) and then row 1: channel 2 is the second enabled channel,
  // and 0x52 prints as D-5.
  EXPECT_EQ(*(std::find(lines.begin(), lines.end(), " channel 1 of pattern 0") + 2), "D-5 4");
  // With two enabled channels a row is two cells. Only row 1, channel 1 holds a note; the skipped
  // and the dropped entries left theirs at 255.
  for (int row = 0; row < kS3mRows; ++row) {
    if (row == 1) continue;
    for (int channel = 0; channel < 2; ++channel)
      EXPECT_EQ(summary->patterns[0][(row * 2 + channel) * kS3mCellSize], 255) << row << " " << channel;
  }
}

// >>orders

TEST_F(InspectTest, OrdersSkip254EndAt255AndNamelessPatternsArePassedOver) {
  S3mModule m;
  // Both 254s are dropped and the list stops at 255, giving [7.0.255] and 2 orders. Pattern 7 does
  // not exist and is not loaded, and pattern 1 is named only after the 255.
  m.orders = {7, 254, 0, 254, 255, 1};
  m.patterns.resize(2);
  const S3mSummary* summary = inspect(s3m_bytes(m));
  ASSERT_NE(summary, nullptr);
  const std::vector<std::string> lines = log_lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "order list .. [7.0.255]"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "finally there are 2 orders.."), lines.end());
  const std::vector<std::string> expected = {"now get the 2 patterns", "\tload pattern   0 (from order  1)"};
  EXPECT_EQ(pattern_lines(lines), expected);
  EXPECT_EQ(summary->patterns[1], nullptr);  // named only after the 255
}

TEST_F(InspectTest, ALongOrderListReachesTheLogWholeOnOneLine) {
  S3mModule m;
  m.patterns.resize(2);
  m.orders.clear();
  std::string expected = "order list .. [";
  for (int k = 0; k < 600; ++k) {
    m.orders.push_back(static_cast<std::uint8_t>(k % 2 == 0 ? 0 : 1));
    expected += (k == 0 ? "" : ".") + std::to_string(k % 2);
  }
  expected += ".255]";
  ASSERT_NE(inspect(s3m_bytes(m)), nullptr);
  const std::vector<std::string> lines = log_lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "finally there are 600 orders.."), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "there are 0 samples, load them.."), lines.end());
  EXPECT_EQ(last_image()[32] | last_image()[33] << 8, 600);
}

TEST_F(InspectTest, AnOrderCountBeyondTheFileKeepsWhatTheFileHolds) {
  S3mModule m;
  m.orders = {0, 0, 0};
  // The count asks for 60000 orders, but the file ends long before that.
  m.orderCount = 60000;
  m.patterns.resize(1);
  const std::vector<std::uint8_t> file = s3m_bytes(m);
  ASSERT_NE(inspect(file), nullptr);
  const std::vector<std::string> lines = log_lines();
  const std::size_t held = file.size() - 96;  // every byte after the header reads as an order
  const std::string finally = "finally there are " + std::to_string(held) + " orders..";
  EXPECT_NE(std::find(lines.begin(), lines.end(), finally), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "there are 0 samples, load them.."), lines.end());
}

// >>samples

TEST_F(InspectTest, MissingAndInvalidInstrumentsAreListedAsSuch) {
  S3mModule m;
  m.instruments.resize(5);
  m.instruments[0].name = "fine";
  m.instruments[1].name = "no signature";
  m.instruments[1].signature = "SCRI";
  m.instruments[2].name = "data beyond the file";
  m.instruments[2].dataParagraph = 0xFFFFFF;
  m.instruments[3].type = 2;  // an AdLib instrument: missing
  // A header pointer beyond the file is listed as " 5 is bad", like the AdLib instrument at index
  // 3.
  m.instrumentPointers[4] = 0xFFFF;  // a header beyond the file
  m.instruments[0].name = "a name of twenty-eight chars";  // fills its field: no zero byte
  const std::vector<std::uint8_t> file = s3m_bytes(m);
  const S3mSummary* summary = inspect(file);
  ASSERT_NE(summary, nullptr);
  const std::vector<std::string> expected = {
      "there are 5 samples, load them..",
      "\t 3 got an error.",
      "\t 4 got an error.",
      "",
      "samples___",
      " 1\t| unpacked | vol 64 | sze 0\t\t 8bits  mono \t\t\t|       sample.raw\t| a name of twenty-eight chars",
      " 2 ************\t\t\t\t\t\t\t\t\t| no signature",
      " 3 ************\t\t\t\t\t\t\t\t\t| data beyond the file",
      " 4 is bad",
      " 5 is bad",
      "",
  };
  const std::vector<std::string> lines = tail_from(log_lines(), "there are 5 samples, load them..");
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 11), expected);
  // The instrument with data beyond the file is listed with stars and its flags byte is set
  // invalid. The AdLib one keeps flags 0 and gets no summary entry.
  EXPECT_EQ(last_image()[s3m_instrument_offset(file, 2) + 31], kS3mInvalidSampleFlags);
  EXPECT_EQ(last_image()[s3m_instrument_offset(file, 3) + 31], 0);  // a missing one is left alone
  EXPECT_EQ(summary->samples[3], nullptr);
}

TEST_F(InspectTest, AnInstrumentCountBeyondTheFileIsCutToThePointersThere) {
  S3mModule m;
  m.instruments.resize(1);
  m.instrumentCount = 40000;
  m.patterns.resize(1);
  const std::vector<std::uint8_t> file = s3m_bytes(m);
  const S3mSummary* summary = inspect(file);
  ASSERT_NE(summary, nullptr);
  // Each two-byte word after the header and two more bytes is read as a pointer; an odd byte at
  // the end is dropped. For example, a 1000-byte file gives (1000 - 98) / 2 = 451.
  const std::size_t pointers = (file.size() - 96 - 2) / 2;
  const std::vector<std::string> lines = tail_from(log_lines(), "there are 40000 samples, load them..");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "\tonly " + std::to_string(pointers) + " of them have a pointer in the file");
  EXPECT_EQ(summary->sampleTableSize, pointers);
  // The pattern pointers lie beyond the file: the pattern has none.
  const std::vector<std::string> expected = {"now get the 1 patterns", "\tload pattern   0 (from order  0)",
                                             "bad offset " + address_text(last_image(), 0) + " in pattern 0"};
  // A pointer read as 0 gives an offset equal to the image's start, printed as its address.
  EXPECT_EQ(pattern_lines(log_lines()), expected);
}

// >>patterns

TEST_F(InspectTest, APatternWithoutDataIsABadOffsetAndLaterOrdersFindItEmpty) {
  S3mModule m;
  // Patterns are loaded in the order they are first named: 1, 0, 2. Order 3 names 0 again, which
  // is already bad, and that gives "pattern 0 empty"; order 4 naming 1 again adds nothing.
  m.orders = {1, 0, 2, 0, 1, 255};
  m.patterns.resize(3);
  m.patternPointers[0] = 0;
  // A pointer counts 16-byte units: 0x9999 * 16 = 0x99990, the offset in the log.
  m.patternPointers[2] = 0x9999;  // beyond the file
  const std::vector<std::uint8_t> file = s3m_bytes(m);
  const S3mSummary* summary = inspect(file);
  ASSERT_NE(summary, nullptr);
  const std::vector<std::string> expected = {
      "now get the 3 patterns",
      "\tload pattern   1 (from order  0)",
      "\tload pattern   0 (from order  1)",
      "bad offset " + address_text(last_image(), 0) + " in pattern 0",
      "\tload pattern   2 (from order  2)",
      "bad offset " + address_text(last_image(), 0x99990) + " in pattern 2",
      "\tpattern 0 empty",
  };
  EXPECT_EQ(pattern_lines(log_lines()), expected);
  // Every bad pattern is marked with the shared s3m_bad_pattern() value.
  EXPECT_EQ(summary->patterns[0], s3m_bad_pattern());
}

struct PackedCase {
  const char* what;
  std::optional<std::uint16_t> packedLength;
  std::optional<std::vector<std::uint8_t>> rawData;
  std::vector<std::string> lines;  // after "load pattern 0"
  bool bad;
};

// The packed length counts every byte read; a difference other than 0 or -2 is reported.
TEST_F(InspectTest, UnpackingChecksThePackedLengthAndTheRowSize) {
  const std::vector<std::uint8_t> rows(64, 0);  // 64 empty rows: 64 bytes, length 66
  std::vector<std::uint8_t> long_row = {0xE0, 0x40, 1, 9, 2, 3, 0xE0, 0x40, 1, 9, 2};  // 11 bytes in row 0
  long_row.insert(long_row.end(), 64, 0);
  // Difference = packed length - real size: 76 - 66 = 10 and 65 - 66 = -1 are reported, and 64 -
  // 66 = -2 is let through. 60000 also exceeds the file, and 60000 - 66 = 59934.
  const std::vector<PackedCase> cases = {
      {"exact", 66, rows, {}, false},
      {"two short (the length word left out)", 64, rows, {}, false},
      {"ten more", 76, rows, {"error about 10 in pattern 0 .. real size 66"}, false},
      {"one less", 65, rows, {"error about -1 in pattern 0 .. real size 66"}, false},
      {"longer than the file", 60000, rows,
       {"pattern offset is bigger than file !", "error about 59934 in pattern 0 .. real size 66"}, false},
      {"a row too long for one channel", std::nullopt, long_row, {"is 0 really a pattern ? presume, no"}, true},
  };
  for (const PackedCase& c : cases) {
    SCOPED_TRACE(c.what);
    S3mModule m;
    m.channels = S3mModule::s3m_channels({0});
    // Order 0 is named twice, so a bad pattern also gets "pattern 0 empty" from the second order.
    m.orders = {0, 0, 255};
    m.patterns.resize(1);
    m.patterns[0].packedLength = c.packedLength;
    m.patterns[0].rawData = c.rawData;
    log_clear();
    const S3mSummary* summary = inspect(s3m_bytes(m));
    ASSERT_NE(summary, nullptr);
    std::vector<std::string> expected = {"now get the 1 patterns", "\tload pattern   0 (from order  0)"};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    if (c.bad) expected.push_back("\tpattern 0 empty");
    EXPECT_EQ(pattern_lines(log_lines()), expected);
    EXPECT_EQ(summary->patterns[0] == s3m_bad_pattern(), c.bad);
  }
}

// A pattern whose data the file cuts short stops at the last byte, keeps the rows read and says
// where it stopped; the image is a block of exactly the file's size, so a read past would show.
TEST_F(InspectTest, APatternRunningPastTheEndOfTheFileStopsThere) {
  S3mModule m;
  m.channels = S3mModule::s3m_channels({0, 8});
  S3mPattern pattern;
  for (int row = 0; row < 64; ++row) pattern.add(row, {.channel = 1, .note = 0x30, .instrument = std::uint8_t(row)});
  m.patterns = {pattern};
  const std::vector<std::uint8_t> whole = s3m_bytes(m);
  const std::size_t start = s3m_pattern_offset(whole, 0);
  // 2 + 4 * 64 = 258 bytes.
  const std::size_t packed_length = 2 + 4 * 64;  // each row: lead byte, note, instrument, row end
  struct Cut {
    std::size_t keep;  // bytes of the pattern kept, its length word included
    int row;      // the row it stops in
    int shown;    // rows whose note was read
  };
  // Half a length word reads as 0; a cut inside an entry keeps the bytes before it.
  for (const Cut& cut : {Cut{1, 0, 0}, Cut{2, 0, 0}, Cut{3, 0, 0}, Cut{4, 0, 1}, Cut{6, 1, 1}, Cut{2 + 4 * 40 + 1, 40, 40}}) {
    SCOPED_TRACE(cut.keep);
    m.cutAt = start + cut.keep;
    const std::vector<std::uint8_t> file = s3m_bytes(m);
    log_clear();
    const S3mSummary* summary = inspect(file);
    ASSERT_NE(summary, nullptr);
    std::vector<std::string> expected = {"now get the 1 patterns", "\tload pattern   0 (from order  0)"};
    if (cut.keep >= 2 && file.size() < packed_length) expected.push_back("pattern offset is bigger than file !");
    expected.push_back("pattern 0 runs past the end of file, stopped in row " + std::to_string(cut.row));
    EXPECT_EQ(pattern_lines(log_lines()), expected);
    // The rows read are kept, the rest are empty; the dump shows them.
    const std::vector<std::string> lines = tail_from(log_lines(), " channel 1 of pattern 0");
    // The title plus 64 rows.
    ASSERT_EQ(lines.size(), 65u);
    for (int row = 0; row < 64; ++row)
      EXPECT_EQ(lines[1 + row], row < cut.shown ? "C-3 " + std::to_string(row) : "~~~ 0") << row;
  }
}

// The inspection's registry holds 511 blocks; what does not fit is not kept, and nothing leaks.
TEST_F(InspectTest, WhenTheRegistryIsFullInstrumentsAndPatternsAreLeftOutCleanly) {
  S3mModule m;
  m.instruments.resize(400);
  m.patterns.resize(200);
  m.orders.clear();
  for (int p = 0; p < 200; ++p) m.orders.push_back(static_cast<std::uint8_t>(p));
  const S3mSummary* summary = inspect(s3m_bytes(m));
  ASSERT_NE(summary, nullptr);
  const std::vector<std::string> lines = log_lines();
  const auto count = [&](const std::string& prefix) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); });
  };
  // Six tables, then 400 descriptors, then patterns until the 511th block.
  EXPECT_EQ(count("\tno room left for pattern "), 200 - (511 - 6 - 400));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "\tno room left for pattern 105"), lines.end());
  EXPECT_EQ(summary->patterns[104] != s3m_bad_pattern(), true);
  // Pattern 105 is the first left out, and it gets the bad marker rather than a block.
  EXPECT_EQ(summary->patterns[105], s3m_bad_pattern());
}

}  // namespace
