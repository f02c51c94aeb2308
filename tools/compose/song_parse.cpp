// The song text reader: statements, instrument blocks and pattern rows into a Song.
//
// Trust model: the text is checked as if it came from anybody. Every number is range-checked,
// every cell field must have its exact form, pattern and instrument names are resolved at the
// end, and the first problem stops the reading with the line it is on. Nothing is written on
// failure. Main thread only; the format itself is described in music/README.md.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "tools/compose/song.h"

namespace {

// >>tokens

struct Failure {
  // Every check in the reader throws this. song_parse catches it and pairs it with r.line, so
  // messages never carry their own line number.
  std::string message;
};

// The line without its comment (from an unquoted ';' on), split at blanks; a quoted text is one
// token without its quotes.
std::vector<std::string> split_words(std::string_view line, int& quote_error) {
  std::vector<std::string> words;
  std::size_t i = 0;
  quote_error = 0;
  while (i < line.size()) {
    const char c = line[i];
    // A ';' ends the line only when it is met outside quotes. The quoted branch jumps past the
    // closing quote, so `title "a;b" ; x` yields the words title and a;b.
    if (c == ';') break;
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    std::string word;
    if (c == '"') {
      const std::size_t close = line.find('"', i + 1);
      // An unclosed quote sets quote_error and returns early. The caller fails on any nonzero
      // quote_error and ignores the words gathered so far.
      if (close == std::string_view::npos) {
        quote_error = 1;
        return words;
      }
      // A pair of quotes with nothing between them still pushes a word, an empty one. So `title
      // ""` passes the two-word check with an empty title.
      word = std::string(line.substr(i + 1, close - i - 1));
      i = close + 1;
    } else {
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != ';') word += line[i++];
    }
    words.push_back(word);
  }
  return words;
}

// A whole decimal integer (with an optional sign) within [low, high].
std::optional<int> parse_int(const std::string& text, int low, int high) {
  // strtol reads "" as 0 with end at the terminator, so an empty text must be rejected here. The
  // nine-character cap keeps every accepted value, sign included, inside int.
  if (text.empty() || text.size() > 9) return std::nullopt;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // Anything strtol leaves unread fails the number. "12x" and "0x10" are both rejected, because
  // the base is fixed at 10. A leading '+' is accepted.
  if (*end != '\0' || value < low || value > high) return std::nullopt;
  return static_cast<int>(value);
}

// Returns the checked value, or throws a message naming the setting, its range and the text given.
int int_or_fail(const std::string& text, int low, int high, const char* what) {
  const std::optional<int> value = parse_int(text, low, high);
  if (!value) throw Failure{std::string(what) + " must be a whole number from " + std::to_string(low) + " to " +
                            std::to_string(high) + ", not '" + text + "'"};
  return *value;
}

// Accepts upper- and lower-case hex letters. Any other character gives -1, which every caller
// treats as invalid.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Two hex digits, or -1.
int hex_byte(std::string_view text) {
  // Exactly two digits are required, so "1" and "001" fail. The result is 0..255.
  if (text.size() != 2) return -1;
  const int high = hex_digit(text[0]), low = hex_digit(text[1]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// >>cells

// "C-4", "C#4", "..." (none), "===" (key-off).
std::uint8_t parse_note(std::string_view text) {
  // Notes count from 1 as 1 + octave*12 + semitone. "C#4" gives 1 + 48 + 1 = 50, and "B-7" gives
  // 96, so octaves 0..7 cover 1..96. Note letters must be upper case.
  if (text == "...") return 0;
  if (text == "===") return kSongKeyOff;
  // Two characters per semitone, so pair k sits at offset 2k. Names outside this table, such as
  // "E#4", match no pair and fail.
  static constexpr std::string_view kLetters = "C-C#D-D#E-F-F#G-G#A-A#B-";
  if (text.size() == 3 && text[2] >= '0' && text[2] <= '7') {
    for (int semitone = 0; semitone < 12; ++semitone) {
      if (kLetters.substr(semitone * 2, 2) == text.substr(0, 2)) {
        return static_cast<std::uint8_t>(1 + (text[2] - '0') * 12 + semitone);
      }
    }
  }
  throw Failure{"bad note '" + std::string(text) + "' (write C-4, C#4 ... B-7, '...' for none or '===' for key-off)"};
}

std::uint8_t parse_instrument_field(std::string_view text) {
  // "00" is rejected as well as anything above 0x80. Only ".." means no instrument.
  if (text == "..") return 0;
  const int value = hex_byte(text);
  if (value < 1 || value > kSongMaxInstruments) {
    throw Failure{"bad instrument '" + std::string(text) + "' (two hex digits 01..80, or '..')"};
  }
  return static_cast<std::uint8_t>(value);
}

// The volume column: ".." none, "00".."40" (hex) set volume, or a command letter and a hex digit.
std::uint8_t parse_volume_field(std::string_view text) {
  if (text == "..") return 0;
  if (text.size() == 2) {
    const int set = hex_byte(text);
    // A set volume is stored as 0x10 plus the value: "20" becomes 0x30 and "40" becomes 0x50. "41"
    // exceeds 0x40 and falls through to the command letters, which do not contain '4', so it
    // fails.
    if (set >= 0 && set <= 0x40 && text[0] >= '0' && text[0] <= '4') return static_cast<std::uint8_t>(0x10 + set);
    // A letter's position in this string plus 6 is the high nibble, and the hex digit is the low
    // nibble. "v3" has 'v' at 5, giving (6+5)*16+3 = 0xB3. "d4" is not a set volume (0xD4 > 0x40),
    // so it becomes command 0x8 with digit 4.
    static constexpr std::string_view kCommands = "-+dusvp<>m";  // 0x6y .. 0xFy, in order
    const std::size_t command = kCommands.find(text[0]);
    const int y = hex_digit(text[1]);
    if (command != std::string_view::npos && y >= 0) return static_cast<std::uint8_t>((0x6 + command) * 16 + y);
  }
  throw Failure{"bad volume column '" + std::string(text) +
                "' (00..40 hex, or -y +y dy uy sy vy py <y >y my with a hex digit y, or '..')"};
}

// The effect: "..." none, else the XM effect letter and two hex digits ("A0F", "E61", "307").
void parse_effect_field(std::string_view text, SongCell& cell) {
  if (text == "...") return;
  // A letter's position here is its XM effect number: '0'..'9' give 0..9, 'A' gives 10 and 'X'
  // gives 33. kKnown then limits which letters are accepted. Letters are case-sensitive, but the
  // hex parameter is not.
  static constexpr std::string_view kLetters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWX";
  static constexpr std::string_view kKnown = "0123456789ABCDEFGHKLPRTX";
  const int param = text.size() == 3 ? hex_byte(text.substr(1)) : -1;
  // The emptiness test guards text[0]. Both tests must pass together with kKnown: "A0F" gives
  // effect 10 with param 0x0F, and "I00" is in kLetters but not in kKnown, so it fails.
  const std::size_t effect = text.empty() ? std::string_view::npos : kLetters.find(text[0]);
  if (param < 0 || effect == std::string_view::npos || kKnown.find(text[0]) == std::string_view::npos) {
    throw Failure{"bad effect '" + std::string(text) +
                  "' (an XM effect 0-9, A-H, K, L, P, R, T or X and two hex digits, or '...')"};
  }
  cell.effect = static_cast<std::uint8_t>(effect);
  cell.param = static_cast<std::uint8_t>(param);
}

// One channel's cell: up to four fields separated by blanks; fields left out are empty.
SongCell parse_cell(std::string_view text) {
  // Only spaces and tabs split fields, and fields are positional. To give an effect, the note,
  // instrument and volume must be written before it, even as "...", ".." and "..". "C-4 01" gives
  // note 49 and instrument 1, with no volume and no effect.
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '\t') {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
    fields.push_back(text.substr(i, end - i));
    i = end;
  }
  if (fields.size() > 4) throw Failure{"a cell has at most four fields (note instrument volume effect): '" +
                                       std::string(text) + "'"};
  SongCell cell;
  if (fields.size() > 0) cell.note = parse_note(fields[0]);
  if (fields.size() > 1) cell.instrument = parse_instrument_field(fields[1]);
  if (fields.size() > 2) cell.volume = parse_volume_field(fields[2]);
  if (fields.size() > 3) parse_effect_field(fields[3], cell);
  return cell;
}

// >>reader

enum class Block { none, instrument, pattern };

// Reading state for one pass over the text. instrument and pattern point into song's vectors. Each
// is reassigned right after its vector grows, and each is used only while block names its kind.
struct Reader {
  Song& song;
  Block block = Block::none;
  int line = 0;
  SongInstrument* instrument = nullptr;
  SongPattern* pattern = nullptr;
  int row = 0;  // next row of the open pattern
  // Instruments may be defined after the patterns that use them, so each use is kept with its line
  // and checked by check_song.
  std::vector<std::pair<int, int>> usedInstruments;  // (line, instrument) to check at the end
};

// The counts include the leading keyword, so "volume 64" is two words.
void need_words(const std::vector<std::string>& words, std::size_t low, std::size_t high, const char* form) {
  if (words.size() < low || words.size() > high) throw Failure{std::string("expected: ") + form};
}

// A pattern row: "[row] [|] cell | cell | ...".
void read_row(Reader& r, std::string_view text) {
  SongPattern& p = *r.pattern;
  // Inside a pattern, any line other than a lone "end" is a row. A forgotten "end" therefore shows
  // up here as one row too many.
  if (r.row >= p.rows) throw Failure{"pattern '" + p.name + "' has more rows than the " + std::to_string(p.rows) +
                                     " it declares (missing 'end'?)"};
  // Rows are read from the raw line, not from split words, because cells are split at '|' and
  // their fields at blanks. Only the ';' comment is cut here.
  if (const std::size_t semicolon = text.find(';'); semicolon != std::string_view::npos) text = text.substr(0, semicolon);
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::size_t digits = i;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
  // An optional leading row number must equal the row that comes next and have at most three
  // digits. At row 5, "05" and "5" pass, while "6" and "0005" fail. Rows without a number are
  // simply counted.
  if (digits > i) {
    const int number = std::atoi(std::string(text.substr(i, digits - i)).c_str());
    if (digits - i > 3 || number != r.row) {
      throw Failure{"row number " + std::string(text.substr(i, digits - i)) + " where row " + std::to_string(r.row) +
                    " comes"};
    }
    i = digits;
  }
  text = text.substr(i);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  // Stripping one outer bar on each side lets "|a|b|" and "a|b" both give two cells. "a||b" gives
  // an empty middle cell.
  if (!text.empty() && text.front() == '|') text.remove_prefix(1);
  if (!text.empty() && text.back() == '|') text.remove_suffix(1);
  int channel = 0;
  while (true) {
    const std::size_t bar = text.find('|');
    const std::string_view cell_text = text.substr(0, bar);
    // The channel count is checked before each cell is parsed. A row with fewer cells than
    // channels keeps the empty cells set by open_pattern for the rest.
    if (channel >= r.song.channels) throw Failure{"more cells than the song's " + std::to_string(r.song.channels) +
                                                  " channels"};
    const SongCell cell = parse_cell(cell_text);
    if (cell.instrument) r.usedInstruments.emplace_back(r.line, cell.instrument);
    // Cells are row-major: with 4 channels, row 2, channel 3 lands at index 2*4+3 = 11.
    p.cells[static_cast<std::size_t>(r.row) * r.song.channels + channel] = cell;
    ++channel;
    if (bar == std::string_view::npos) break;
    text = text.substr(bar + 1);
  }
  ++r.row;
}

void open_pattern(Reader& r, const std::vector<std::string>& words) {
  need_words(words, 3, 3, "pattern <name> <rows>");
  // channels must be known first, because the pattern's cells are sized rows * channels right
  // here.
  if (r.song.channels == 0) throw Failure{"'channels' must come before the first pattern"};
  if (r.song.patterns.size() >= kSongMaxPatterns) throw Failure{"more than 256 patterns"};
  for (const SongPattern& other : r.song.patterns) {
    if (other.name == words[1]) throw Failure{"pattern '" + words[1] + "' is defined twice"};
  }
  SongPattern& p = r.song.patterns.emplace_back();
  p.name = words[1];
  p.rows = int_or_fail(words[2], 1, kSongMaxRows, "a pattern's row count");
  p.line = r.line;
  // Every cell starts empty, so rows only need to name the channels they use.
  p.cells.assign(static_cast<std::size_t>(p.rows) * r.song.channels, SongCell{});
  r.pattern = &p;
  r.row = 0;
  r.block = Block::pattern;
}

void close_pattern(Reader& r) {
  // An "end" that comes before all declared rows fails too. The row count must match exactly.
  if (r.row != r.pattern->rows) {
    throw Failure{"pattern '" + r.pattern->name + "' has " + std::to_string(r.row) + " rows but declares " +
                  std::to_string(r.pattern->rows)};
  }
  r.block = Block::none;
  r.pattern = nullptr;
}

// >>instruments

// "envelope volume|panning x:y x:y ... [sustain N] [loop A B]"
void read_envelope(Reader& r, const std::vector<std::string>& words) {
  if (words.size() < 2 || (words[1] != "volume" && words[1] != "panning")) {
    throw Failure{"expected: envelope volume|panning <tick>:<value> ... [sustain <point>] [loop <point> <point>]"};
  }
  // The envelope is built in a local and stored only after all checks pass. A second line of the
  // same kind replaces the first.
  SongEnvelope envelope;
  for (std::size_t i = 2; i < words.size(); ++i) {
    // A "sustain" with no word after it falls to the point branch and fails as a bad point.
    // Likewise, "loop" needs two words after it.
    if (words[i] == "sustain" && i + 1 < words.size()) {
      envelope.sustain = int_or_fail(words[++i], 0, kSongEnvelopePoints - 1, "the sustain point");
    } else if (words[i] == "loop" && i + 2 < words.size()) {
      envelope.loopStart = int_or_fail(words[++i], 0, kSongEnvelopePoints - 1, "the loop start point");
      envelope.loopEnd = int_or_fail(words[++i], 0, kSongEnvelopePoints - 1, "the loop end point");
    } else {
      const std::size_t colon = words[i].find(':');
      if (colon == std::string::npos) throw Failure{"bad envelope point '" + words[i] + "' (write tick:value)"};
      const int x = int_or_fail(words[i].substr(0, colon), 0, 65535, "an envelope tick");
      const int y = int_or_fail(words[i].substr(colon + 1), 0, 64, "an envelope value");
      // The first tick must be 0 and each later tick must be strictly greater. "0:64 10:32 5:0"
      // fails at "5:0".
      if (envelope.x.empty() ? x != 0 : x <= envelope.x.back()) {
        throw Failure{"envelope ticks must start at 0 and rise: '" + words[i] + "'"};
      }
      envelope.x.push_back(static_cast<std::uint16_t>(x));
      envelope.y.push_back(static_cast<std::uint16_t>(y));
    }
  }
  // These checks run after every word is read, so sustain and loop may be written before the
  // points. Unset indexes stay -1 and pass. With three points, "sustain 3" fails.
  const int count = static_cast<int>(envelope.x.size());
  if (count < 2 || count > kSongEnvelopePoints) throw Failure{"an envelope has 2 to 12 points"};
  if (envelope.sustain >= count) throw Failure{"the sustain point lies beyond the envelope's points"};
  if (envelope.loopEnd >= count || envelope.loopStart > envelope.loopEnd) {
    throw Failure{"the loop must name two points of the envelope, the start not after the end"};
  }
  (words[1] == "volume" ? r.instrument->volumeEnvelope : r.instrument->panningEnvelope) = envelope;
}

// "vibrato sine|square|rampdown|rampup depth=N rate=N sweep=N"
void read_vibrato(Reader& r, const std::vector<std::string>& words) {
  static const char* const kTypes[] = {"sine", "square", "rampdown", "rampup"};
  if (words.size() < 2) throw Failure{"expected: vibrato sine|square|rampdown|rampup depth=N rate=N [sweep=N]"};
  const auto type = std::find(std::begin(kTypes), std::end(kTypes), words[1]);
  if (type == std::end(kTypes)) throw Failure{"unknown vibrato waveform '" + words[1] + "'"};
  SongInstrument& ins = *r.instrument;
  // The waveform's position in kTypes is the stored type, 0..3. Settings left out keep the
  // instrument's current values.
  ins.vibratoType = static_cast<int>(type - std::begin(kTypes));
  for (std::size_t i = 2; i < words.size(); ++i) {
    const std::size_t equals = words[i].find('=');
    const std::string key = words[i].substr(0, equals);
    // A word without '=' yields an empty value, which int_or_fail rejects. A repeated key is
    // accepted, and the last one wins.
    const std::string value = equals == std::string::npos ? "" : words[i].substr(equals + 1);
    if (key == "depth") ins.vibratoDepth = int_or_fail(value, 0, 15, "the vibrato depth");
    else if (key == "rate") ins.vibratoRate = int_or_fail(value, 0, 63, "the vibrato rate");
    else if (key == "sweep") ins.vibratoSweep = int_or_fail(value, 0, 255, "the vibrato sweep");
    else throw Failure{"unknown vibrato setting '" + words[i] + "' (depth=, rate=, sweep=)"};
  }
}

// "sample <kind> key=value ..."
void read_sample(Reader& r, const std::vector<std::string>& words) {
  if (words.size() < 2) throw Failure{"expected: sample <kind> key=value ..."};
  SampleRecipe recipe;
  recipe.kind = words[1];
  recipe.line = r.line;
  for (std::size_t i = 2; i < words.size(); ++i) {
    const std::size_t equals = words[i].find('=');
    // Both the key and the value must be non-empty. The split is at the first '=', so "a=b=c" sets
    // key a to "b=c". Values stay text, for synthesize_sample to check.
    if (equals == std::string::npos || equals == 0 || equals + 1 == words[i].size()) {
      throw Failure{"bad sample setting '" + words[i] + "' (write key=value)"};
    }
    // emplace leaves an existing key in place and reports false, which is how a repeated key is
    // caught.
    if (!recipe.settings.emplace(words[i].substr(0, equals), words[i].substr(equals + 1)).second) {
      throw Failure{"sample setting '" + words[i].substr(0, equals) + "' given twice"};
    }
  }
  // A later sample line in the same block replaces the whole recipe.
  r.instrument->recipe = recipe;
  r.instrument->hasRecipe = true;
}

// The lines of an instrument block; false when the word starts no such line.
bool read_instrument_line(Reader& r, const std::vector<std::string>& words) {
  SongInstrument& ins = *r.instrument;
  const std::string& word = words[0];
  // In each setting line, need_words runs before int_or_fail through the comma operator, so a
  // wrong word count is reported before a bad number.
  if (word == "sample") read_sample(r, words);
  else if (word == "envelope") read_envelope(r, words);
  else if (word == "vibrato") read_vibrato(r, words);
  else if (word == "volume") need_words(words, 2, 2, "volume <0..64>"), ins.volume = int_or_fail(words[1], 0, 64, "volume");
  else if (word == "panning") need_words(words, 2, 2, "panning <0..255>"), ins.panning = int_or_fail(words[1], 0, 255, "panning");
  else if (word == "transpose") need_words(words, 2, 2, "transpose <semitones>"), ins.transpose = int_or_fail(words[1], -48, 48, "transpose");
  else if (word == "finetune") need_words(words, 2, 2, "finetune <-128..127>"), ins.finetune = int_or_fail(words[1], -128, 127, "finetune");
  else if (word == "fadeout") need_words(words, 2, 2, "fadeout <0..32767>"), ins.fadeout = int_or_fail(words[1], 0, 32767, "fadeout");
  else return false;
  return true;
}

void open_instrument(Reader& r, const std::vector<std::string>& words) {
  need_words(words, 2, 3, "instrument <01..80> [\"name\"]");
  const int number = hex_byte(words[1]);
  if (number < 1 || number > kSongMaxInstruments) throw Failure{"bad instrument number '" + words[1] + "' (hex 01..80)"};
  // The vector grows to the highest number seen. Gaps stay with defined false, and xm_write treats
  // them as having no samples.
  if (static_cast<int>(r.song.instruments.size()) < number) r.song.instruments.resize(number);
  SongInstrument& ins = r.song.instruments[number - 1];
  if (ins.defined) throw Failure{"instrument " + words[1] + " is defined twice"};
  ins.defined = true;
  ins.line = r.line;
  ins.name = words.size() > 2 ? words[2] : "";
  // The limit counts bytes of the quoted text, since std::string::size is used.
  if (ins.name.size() > 22) throw Failure{"an instrument name has at most 22 characters"};
  r.instrument = &ins;
  r.block = Block::instrument;
}

// >>statements

void read_statement(Reader& r, const std::vector<std::string>& words) {
  Song& song = r.song;
  const std::string& word = words[0];
  // An instrument block has no closing word. The first line that is not an instrument setting ends
  // it and is then read as an ordinary statement.
  if (r.block == Block::instrument && read_instrument_line(r, words)) return;
  r.block = Block::none;
  if (word == "title") {
    need_words(words, 2, 2, "title \"text\"");
    if (words[1].size() > 20) throw Failure{"the title has at most 20 characters"};
    song.title = words[1];
  } else if (word == "channels") {
    need_words(words, 2, 2, "channels <1..32>");
    if (song.channels) throw Failure{"'channels' is given twice"};
    song.channels = int_or_fail(words[1], 1, kSongMaxChannels, "channels");
  } else if (word == "speed") {
    need_words(words, 2, 2, "speed <1..31>");
    song.speed = int_or_fail(words[1], 1, 31, "speed");
  } else if (word == "bpm") {
    need_words(words, 2, 2, "bpm <32..255>");
    song.bpm = int_or_fail(words[1], 32, 255, "bpm");
  } else if (word == "restart") {
    // Only the range is checked here. Whether an order exists at that position is checked in
    // check_song, which reports restartLine if it does not.
    need_words(words, 2, 2, "restart <order position>");
    song.restart = int_or_fail(words[1], 0, kSongMaxOrders - 1, "restart");
    song.restartLine = r.line;
  } else if (word == "order") {
    // Orders may be spread over several lines, and each line appends. The 256 cap counts across
    // all lines, and each name keeps its own line for the later lookup.
    need_words(words, 2, 1000, "order <pattern> ...");
    for (std::size_t i = 1; i < words.size(); ++i) {
      if (song.orderNames.size() >= kSongMaxOrders) throw Failure{"more than 256 orders"};
      song.orderNames.push_back(words[i]);
      song.orderLines.push_back(r.line);
    }
  } else if (word == "instrument") {
    open_instrument(r, words);
  } else if (word == "pattern") {
    open_pattern(r, words);
  } else {
    throw Failure{"unknown statement '" + word + "'"};
  }
}

// >>checks

// What can only be checked once the whole text is read. Sets r.line to the line at fault.
void check_song(Reader& r) {
  Song& song = r.song;
  r.line = 0;
  if (song.channels == 0) throw Failure{"the song has no 'channels' line"};
  if (song.orderNames.empty()) throw Failure{"the song has no 'order' line"};
  for (std::size_t i = 0; i < song.orderNames.size(); ++i) {
    // Pattern names are unique (open_pattern rejects duplicates), so the first match is the only
    // one.
    const auto found = std::find_if(song.patterns.begin(), song.patterns.end(),
                                    [&](const SongPattern& p) { return p.name == song.orderNames[i]; });
    if (found == song.patterns.end()) {
      r.line = song.orderLines[i];
      throw Failure{"the order names pattern '" + song.orderNames[i] + "', which is not defined"};
    }
    song.orders.push_back(static_cast<int>(found - song.patterns.begin()));
  }
  if (song.restart >= static_cast<int>(song.orders.size())) {
    r.line = song.restartLine;
    throw Failure{"restart " + std::to_string(song.restart) + " lies beyond the song's " +
                  std::to_string(song.orders.size()) + " orders"};
  }
  for (const auto& [line, number] : r.usedInstruments) {
    // A number past the end of the vector means no instrument that high was ever opened. Numbers
    // are 1..128, so "%02X" fits hex[3] with its terminator.
    if (number > static_cast<int>(song.instruments.size()) || !song.instruments[number - 1].defined) {
      r.line = line;
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", number);
      throw Failure{std::string("unknown instrument ") + hex};
    }
  }
  for (const SongInstrument& ins : song.instruments) {
    // A defined instrument with no sample line has no recipe for synthesize_sample, so it fails
    // here with the line of its block.
    if (ins.defined && !ins.hasRecipe) {
      r.line = ins.line;
      throw Failure{"the instrument has no 'sample' line"};
    }
  }
}

}  // namespace

bool song_parse(const std::string& text, Song& song, SongError& error) {
  // The song is reset first. On failure it holds whatever was read before the problem.
  song = Song{};
  Reader r{song, Block::none, 0, nullptr, nullptr, 0, {}};
  try {
    std::size_t start = 0;
    // Using <= means a last line without '\n' is still read. A text ending in '\n' gives one extra
    // empty line, which is skipped. An empty text therefore fails only in check_song.
    while (start <= text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string_view line(text.data() + start, end - start);
      // Lines are numbered from 1, which leaves 0 free to mean the whole file.
      ++r.line;
      start = end + 1;
      int quote_error = 0;
      const std::vector<std::string> words = split_words(line, quote_error);
      if (quote_error) throw Failure{"a quoted text is not closed"};
      if (words.empty()) continue;
      // Inside a pattern, only a lone "end" closes it. Blank and comment-only lines are skipped,
      // but statements cannot appear there.
      if (r.block == Block::pattern) {
        if (words.size() == 1 && words[0] == "end") close_pattern(r);
        else read_row(r, line);
      } else {
        read_statement(r, words);
      }
    }
    if (r.block == Block::pattern) {
      // A pattern left open at the end of the text is reported at the line where it was declared.
      r.line = r.pattern->line;
      throw Failure{"pattern '" + r.pattern->name + "' has no 'end'"};
    }
    check_song(r);
  } catch (const Failure& failure) {
    // r.line is the line being read, or the one check_song pointed at.
    error = SongError{r.line, failure.message};
    return false;
  }
  return true;
}
