// The composer's records: a song as read from its text source, the samples made for it, and the
// three steps between (read the text, synthesize the samples, write the XM bytes).
//
// compose is a thin build-time program: main.cpp reads one source file with song_parse
// (song_parse.cpp), makes every instrument's sample with synthesize_sample (synth.cpp) and writes
// the module with xm_write (xm_write.cpp). Everything runs on the main thread; nothing here is
// shared with the game, which only ever sees the XM file that comes out.
//
// The text format is described in music/README.md. Numbers in these records are already in the
// module's terms: notes 1..96 (C-0..B-7) and 97 for a key-off, instruments 1..128, volume-column
// bytes and effect numbers exactly as an XM pattern stores them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

inline constexpr int kSongMaxChannels = 32;
inline constexpr int kSongMaxRows = 256;
inline constexpr int kSongMaxPatterns = 256;
inline constexpr int kSongMaxOrders = 256;
inline constexpr int kSongMaxInstruments = 128;
inline constexpr int kSongEnvelopePoints = 12;
inline constexpr int kSongKeyOff = 97;

struct SongCell {
  std::uint8_t note = 0;        // 0 none, 1..96, kSongKeyOff
  std::uint8_t instrument = 0;  // 0 none, 1..128
  std::uint8_t volume = 0;      // the volume-column byte
  std::uint8_t effect = 0;      // 0..33 as XM numbers them (A = 10 ... X = 33)
  std::uint8_t param = 0;
};

struct SongPattern {
  std::string name;
  int rows = 0;
  int line = 0;                 // where it was declared, for messages
  std::vector<SongCell> cells;  // rows * channels, row by row
};

struct SongEnvelope {
  std::vector<std::uint16_t> x;  // ticks, rising
  std::vector<std::uint16_t> y;  // 0..64
  int sustain = -1;              // point index or -1
  int loopStart = -1;            // point indexes or -1
  int loopEnd = -1;
};

// How one instrument's sample is to be made: the generator's name and its key=value settings,
// exactly as written; synthesize_sample checks them.
struct SampleRecipe {
  std::string kind;
  std::map<std::string, std::string> settings;
  int line = 0;
};

struct SongInstrument {
  bool defined = false;
  int line = 0;
  std::string name;
  SampleRecipe recipe;
  bool hasRecipe = false;
  int volume = 64;     // the sample's default volume, 0..64
  int panning = 128;   // 0..255
  int transpose = 0;   // semitones added to the sample's relative note
  int finetune = 0;    // added to the sample's finetune (1/128 semitone)
  SongEnvelope volumeEnvelope;
  SongEnvelope panningEnvelope;
  int fadeout = 0;     // 0..32767, as the XM file stores it
  int vibratoType = 0;  // 0 sine, 1 square, 2 ramp down, 3 ramp up
  int vibratoSweep = 0;
  int vibratoDepth = 0;
  int vibratoRate = 0;
};

struct Song {
  std::string title;
  int channels = 0;
  int speed = 6;
  int bpm = 125;
  int restart = 0;
  int restartLine = 0;
  std::vector<std::string> orderNames;
  std::vector<int> orderLines;
  std::vector<int> orders;  // pattern indexes, resolved after the whole text is read
  std::vector<SongPattern> patterns;
  std::vector<SongInstrument> instruments;  // index 0 is instrument 1; gaps are left undefined
};

// One synthesized sample, ready for the file.
enum class SampleLoop { none, forward, ping_pong };
struct SampleData {
  std::vector<std::int16_t> frames;  // 16-bit values; 8-bit samples keep only the high byte
  int bits = 16;                     // 8 or 16: the width stored in the file
  SampleLoop loop = SampleLoop::none;
  std::uint32_t loopStart = 0;       // frames
  std::uint32_t loopLength = 0;      // frames
  int relativeNote = 0;              // -96..95
  int finetune = 0;                  // -128..127
};

// A problem in the source: the line it is on (0 when it concerns the file as a whole) and what it is.
struct SongError {
  int line = 0;
  std::string message;
};

// Reads the song text. True with song filled, or false with error set. Called once by main.
// The text is the composer's own but is checked as if it were anybody's: every number is
// range-checked and every name resolved before anything is written.
bool song_parse(const std::string& text, Song& song, SongError& error);

// Makes the sample of one instrument from its recipe. True with out filled, or false with a
// message naming the bad setting. Deterministic: the same recipe always gives the same frames.
bool synthesize_sample(const SampleRecipe& recipe, SampleData& out, std::string& error);

// The XM module (version 0x0104, linear frequencies) of a parsed song and its samples, one per
// instrument (an undefined instrument has an empty SampleData and is written without samples).
std::vector<std::uint8_t> xm_write(const Song& song, const std::vector<SampleData>& samples);
