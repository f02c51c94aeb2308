// S3M modules built in code, entry by entry, for the diagnostics
// tests: crafted files for each line of the inspector's log, broken ones included.
//
// S3mModule holds what a test wants the file to say; s3m_bytes() lays it out as an S3M file
// (96-byte header, orders, parapointers, 80-byte instrument headers, packed patterns, sample
// data, each part on a 16-byte paragraph). Counts, parapointers and packed lengths can be
// overridden with raw values and the file cut short, so tests also write the broken files the
// inspector must survive. Tests only; single-threaded.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

// One packed entry of a row: the channel number as written and the fields present.
struct S3mEntry {
  std::uint8_t channel = 0;  // the entry's low five bits
  int note = -1;        // < 0: no note-and-instrument pair
  std::uint8_t instrument = 0;
  int volume = -1;      // < 0: none
  int command = -1;     // < 0: no command-and-info pair
  std::uint8_t info = 0;
};

struct S3mPattern {
  std::array<std::vector<S3mEntry>, 64> rows;
  std::optional<std::vector<std::uint8_t>> rawData;  // written after the length in place of the rows
  std::optional<std::uint16_t> packedLength;         // default: the data's size + 2 (the length word)

  S3mPattern& add(int row, S3mEntry entry);
};

struct S3mInstrument {
  std::uint8_t type = 1;  // 1 sample, 0 empty
  std::string fileName = "sample.raw";  // up to 12 characters
  std::string name = "a sample";        // up to 28 characters
  std::uint32_t length = 0, loopBegin = 0, loopEnd = 0;
  std::uint8_t volume = 64;
  std::uint8_t pack = 0;
  std::uint8_t flags = 0;  // bit 0 looped, bit 1 stereo, bit 2 16-bit
  std::uint32_t c2Speed = 8363;
  std::string signature = "SCRS";
  std::vector<std::uint8_t> data;              // written after the patterns
  std::optional<std::uint32_t> dataParagraph;  // written instead of the data's real paragraph
};

struct S3mModule {
  std::string name = "crafted";  // up to 28 characters
  std::uint8_t marker = 0x1A;
  std::uint8_t fileType = 16;
  std::uint16_t flags = 0;
  std::uint16_t trackerVersion = 0x1320;
  std::uint16_t formatVersion = 2;
  std::string signature = "SCRM";
  std::uint8_t globalVolume = 64, speed = 6, tempo = 125, masterVolume = 0xB0;
  // Channel settings: left 1, right 1, left 2, right 2, the rest disabled.
  std::array<std::uint8_t, 32> channels = s3m_channels({0, 8, 1, 9});
  std::vector<std::uint8_t> orders{0, 255};
  std::vector<S3mInstrument> instruments;
  std::vector<S3mPattern> patterns;
  // Raw values written instead of the computed ones.
  std::optional<std::uint16_t> orderCount, instrumentCount, patternCount;
  std::map<std::size_t, std::uint16_t> instrumentPointers, patternPointers;  // by index
  std::optional<std::size_t> cutAt;  // the file ends after this many bytes

  // Settings for the first channels, the rest disabled (255).
  static std::array<std::uint8_t, 32> s3m_channels(std::initializer_list<std::uint8_t> first);
};

std::vector<std::uint8_t> s3m_bytes(const S3mModule& module);

// Where the parapointers of a laid-out file point (0 when the pointer is not in the file).
std::size_t s3m_instrument_offset(std::span<const std::uint8_t> file, std::size_t instrument);
std::size_t s3m_pattern_offset(std::span<const std::uint8_t> file, std::size_t pattern);
