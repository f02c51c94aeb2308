// compose: turns a song's text source (music/*.song) into an XM module. The build runs it on
// every piece of music/; see music/README.md for the text format. Main thread only.
//
//   compose <song source> <output.xm>
// Exit status: 0 written, 1 the source could not be read or has an error (the message names
// the file, the line and the problem) or the module could not be written, 2 usage.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/version.h"
#include "tools/compose/song.h"

namespace {

void print_help(std::FILE* out) {
  std::fprintf(out,
               "usage: compose <song source> <output.xm>\n"
               "Reads a song written as text (patterns row by row, instruments as synthesis recipes)\n"
               "and writes it as an XM module (version 0x0104, linear frequencies).\n"
               "The format is described in music/README.md, installed as\n"
               "/usr/share/doc/quorrbal/song-format.md.\n"
               "  --help     this text\n"
               "  --version  the version\n"
               "Exit status: 0 written, 1 a source error (file:line: problem) or a file that could not\n"
               "be read or written, 2 usage.\n");
}

bool read_text(const char* path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream content;
  content << in.rdbuf();
  text = content.str();
  return !in.bad();
}

// The module is written beside its final name and renamed at the end, so that a failed run
// never leaves half a module where the build expects a whole one.
bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const std::string temporary = path + ".part";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

int compose(const char* source, const char* output) {
  std::string text;
  if (!read_text(source, text)) {
    std::fprintf(stderr, "compose: cannot read %s\n", source);
    return 1;
  }
  Song song;
  SongError error;
  if (!song_parse(text, song, error)) {
    if (error.line > 0) std::fprintf(stderr, "%s:%d: %s\n", source, error.line, error.message.c_str());
    else std::fprintf(stderr, "%s: %s\n", source, error.message.c_str());
    return 1;
  }
  std::vector<SampleData> samples(song.instruments.size());
  for (std::size_t i = 0; i < song.instruments.size(); ++i) {
    const SongInstrument& ins = song.instruments[i];
    std::string problem;
    if (ins.defined && !synthesize_sample(ins.recipe, samples[i], problem)) {
      std::fprintf(stderr, "%s:%d: instrument %02X: %s\n", source, ins.recipe.line, static_cast<int>(i + 1),
                   problem.c_str());
      return 1;
    }
  }
  if (!write_file(output, xm_write(song, samples))) {
    std::fprintf(stderr, "compose: cannot write %s\n", output);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      print_help(stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("compose %s\n", quorrbal_version());
      return 0;
    }
  }
  if (argc != 3 || argv[1][0] == '-' || argv[2][0] == '-') {
    print_help(stderr);
    return 2;
  }
  return compose(argv[1], argv[2]);
}
