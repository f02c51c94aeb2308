// The S3M inspector: describes a dropped file, taken as a ScreamTracker 3 module, in the debug
// log: header values, channel settings, the order list, the samples, the unpacking of the
// patterns the orders name with any errors, and the notes of one channel of the first pattern.
// Nothing of it reaches the music or the screen.
//
// Trust model: the file is hostile. Every offset, count and parapointer is checked against the
// bytes really there before it is read; a pattern whose data runs past the last byte stops there
// and says so in the log. The inspector writes into the file's bytes in two places only, both
// inside them: the header's order count (replaced by the number of orders kept) and the flags
// byte of an invalid sample (142). Its tables sit in one allocation registry of its own.
// Main thread only: the window's drop hook runs it.
#pragma once

#include <cstddef>
#include <cstdint>

struct AllocationRegistry;

inline constexpr std::size_t kS3mInstrumentHeaderSize = 80;
inline constexpr std::uint8_t kS3mInvalidSampleFlags = 142;
inline constexpr int kS3mRows = 64;
inline constexpr std::size_t kS3mCellSize = 5;  // note, instrument, volume, command, info
// An empty cell: no note, no instrument, no volume, no command.
inline constexpr std::uint8_t kS3mEmptyCell[kS3mCellSize] = {255, 0, 255, 255, 0};

// One instrument of the file, as the inspector saw it. The pointers refer into the file's bytes;
// the names are not zero-terminated when they fill their fields.
struct S3mSampleInfo {
  const std::uint8_t* header = nullptr;      // the 80-byte instrument header
  const std::uint8_t* data = nullptr;        // the sample data; null unless the sample is valid
  std::uint8_t* flags = nullptr;             // kS3mInvalidSampleFlags marks an invalid sample
  const std::uint8_t* volume = nullptr;
  const std::uint8_t* packFlag = nullptr;
  const std::uint8_t* sampleName = nullptr;  // 28 characters
  const std::uint8_t* fileName = nullptr;    // 12 characters
  std::uint32_t length = 0, loopBegin = 0, loopEnd = 0, c2Speed = 0;  // valid samples only
  std::uint8_t looped = 0, stereo = 0, sixteenBit = 0;                // from the flags
};

// The whole inspection: what the inspector kept of the file. The pointers into the file's bytes
// are valid while the bytes are; the tables are blocks of the registry.
struct S3mSummary {
  std::uint8_t* image = nullptr;
  std::size_t size = 0;
  // Fields of the header (little-endian; the 16-bit ones are two bytes each).
  const std::uint8_t* orderCount = nullptr;  // now the number of orders kept
  const std::uint8_t* instrumentCount = nullptr;
  const std::uint8_t* patternCount = nullptr;
  const std::uint8_t* flags = nullptr;
  const std::uint8_t* formatVersion = nullptr;
  const std::uint8_t* globalVolume = nullptr;
  const std::uint8_t* initialSpeed = nullptr;
  const std::uint8_t* initialTempo = nullptr;
  const std::uint8_t* channelSettings = nullptr;  // 32 bytes
  const std::uint8_t* songName = nullptr;         // 28 characters
  const char* versionText = nullptr;              // "ScreamTracker v3.20"
  // The orders kept (254 dropped, cut at the first 255), followed by 255.
  std::uint8_t* orderList = nullptr;
  // One entry per pattern an order can name (at most 254): null while not loaded, the unpacked
  // rows (kS3mRows x enabledChannels cells) once loaded, or s3m_bad_pattern() when it failed.
  std::uint8_t** patterns = nullptr;
  std::size_t patternTableSize = 0;
  // One entry per instrument whose parapointer is in the file; null for a missing one.
  S3mSampleInfo** samples = nullptr;
  std::size_t sampleTableSize = 0;
  // For each of the 32 channels its index among the enabled channels, 255 when it has none.
  std::uint8_t* channelMap = nullptr;
  // channelTable[i]: the side of channel i (-1 left, 1 right, 0 other, 127 disabled,
  // 42 unusable); channelTable[32 + i]: its number on that side (255 when none).
  std::int16_t* channelTable = nullptr;
  std::uint8_t masterVolume = 0;  // 7 bits
  std::uint8_t stereo = 0;
  std::uint8_t enabledChannels = 0;
  AllocationRegistry* registry = nullptr;  // the inspection's blocks
};

// The pattern table's mark for a pattern that could not be unpacked: not null, all bits set.
std::uint8_t* s3m_bad_pattern();

// The window's drop hook (on_file_drop) for every dropped name that is not taken as music:
// empties the log, gives back the previous drop's bytes and inspection, loads the file whole
// and inspects it. The file's bytes and the summary are kept until the next drop.
void inspect_dropped_file(const char* path);

// Inspects size bytes at image, writing its lines to the debug log, then asks the platform to
// show the log (unless the log has a sink) without waiting. Null when there is no image, when
// the file is not an S3M module (wrong marker or type, no "SCRM"), or when memory is short;
// the summary otherwise, which the caller gives back with s3m_summary_free. Called by
// inspect_dropped_file, the command-line inspector, the fuzz target and the tests.
S3mSummary* inspect_s3m(std::uint8_t* image, std::size_t size);

// The descriptor of the instrument whose 80-byte header is at header, inside the size bytes at
// image; null when the type is above 1 or the header does not lie wholly inside the image. An
// invalid sample (type not 1, no "SCRS", or data beyond the file) gets its flags byte set to
// kS3mInvalidSampleFlags. The block is std::malloc'ed; inspect_s3m puts it in its registry.
S3mSampleInfo* describe_s3m_sample(std::uint8_t* header, std::uint8_t* image, std::size_t size);

// Writes the notes of the second enabled channel of the first order's pattern, one line per
// row, under a title line; only the title when that pattern is not loaded or has fewer than
// two channels. inspect_s3m calls it after the patterns.
void dump_first_pattern_channel(const S3mSummary& summary);

// Gives back a summary with its registry and every block in it (null: nothing).
void s3m_summary_free(S3mSummary* summary);
