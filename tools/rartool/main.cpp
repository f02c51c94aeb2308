// The command line: which command, which options, and the help text
// with the exit codes. The commands are in list.cpp, extract.cpp and create.cpp.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/version.h"
#include "tools/rartool/rartool.h"

namespace {

// The stream is a parameter so that --help prints this text on stdout, while every usage error
// prints the same text on stderr.
void print_help(std::FILE* out) {
  std::fprintf(out,
               "usage: rartool list    ARCHIVE [MEMBER...]\n"
               "       rartool test    ARCHIVE [-p PASSWORD] [MEMBER...]\n"
               "       rartool extract ARCHIVE [-p PASSWORD] [-o FOLDER] [--overwrite] [--links] [MEMBER...]\n"
               "       rartool create  ARCHIVE [-p PASSWORD] [--solid] [--store | --audio N] [-j] [--block N] FILE...\n"
               "\n"
               "Reads RAR archives whose members are of format 1.3 to 2.0 (stored or compressed, solid,\n"
               "encrypted, split over volumes) and writes RAR 2.0 archives. ARCHIVE is a file; when it is\n"
               "the first volume of a set, the next volumes are found by their names beside it (NAME.rar,\n"
               "NAME.r00, NAME.r01 ... or NAME.part1.rar, NAME.part2.rar ...). MEMBER names compare without\n"
               "case, with \"\\\", \"/\" and \"_\" alike; without any, every member is meant.\n"
               "  list      the archive's comment, then per member: size, packed size, ratio, date, CRC,\n"
               "            method, version, encrypted and solid marks, the volume it starts in (1: the\n"
               "            first), its name (a folder ends in \"\\\") and its comment\n"
               "  test      decodes members without writing them and checks their CRCs\n"
               "  extract   writes members under FOLDER (default: here). Names are made relative and\n"
               "            kept inside it: \"\\\" separates folders, drives, \".\" and \"..\" are dropped,\n"
               "            folders on the way that are symbolic links are not followed. Existing files\n"
               "            are kept unless --overwrite. Each member is written to a temporary file\n"
               "            beside its place and takes its name only once its CRC has matched. Files\n"
               "            and folders get the member's time, and from Unix hosts its permissions\n"
               "            (never setuid, setgid or sticky); folder entries become folders. Symbolic\n"
               "            links are not made unless --links, and then only those whose target,\n"
               "            from the link's own folder, stays inside FOLDER. On a terminal a progress\n"
               "            line on stderr counts members and bytes.\n"
               "  create    writes ARCHIVE (replacing it) from FILEs, compressed unless --store; --audio N\n"
               "            packs them in audio mode as N interleaved byte channels (1 to 4); --solid\n"
               "            makes one solid stream; -j stores file names without their folders;\n"
               "            --block N starts new code tables every N symbols.\n"
               "Options: -p, --password PASSWORD   -o, --output FOLDER   --overwrite   --links   --solid\n"
               "         --store   --audio N   -j, --junk-paths   --block N   -h, --help   --version\n"
               "\n"
               "Exit status (the highest that applies):\n"
               "  0 success\n"
               "  1 wrong command line\n"
               "  2 the archive cannot be read, or is no RAR archive; a volume of the set is missing or\n"
               "    wrong; a member's data begins in a volume before the one given\n"
               "  3 a member is damaged: bad data or CRC mismatch, wrong or missing password\n"
               "  4 a member needs a format other than RAR 1.3 to 2.0\n"
               "  5 a named member is not in the archive\n"
               "  6 a file cannot be read or written safely (it exists, its name is unsafe, a link\n"
               "    leads outside the folder, I/O error)\n");
}

// A null short_form means the option has only a long spelling. Both spellings must match the whole
// argument exactly, with case.
bool is(const char* arg, const char* short_form, const char* long_form) {
  return (short_form != nullptr && std::strcmp(arg, short_form) == 0) || std::strcmp(arg, long_form) == 0;
}

// Reads a number option's value; false when it is missing or not a number in [low, high].
bool number_value(int argc, char** argv, int& i, long low, long high, long& value) {
  // The value has to be the next argument; an option at the very end of the line is refused.
  if (i + 1 >= argc) return false;
  char* end = nullptr;
  // This advances i past the value, so the caller's loop goes on after it. strtol stops at the
  // first non-digit, so "--block 0x10" leaves end at "x" and is refused. An empty value gives 0,
  // below every low bound used here. An overflowing value comes back clamped to the long range,
  // which is also out of range.
  value = std::strtol(argv[++i], &end, 10);
  return *end == '\0' && value >= low && value <= high;
}

// Fills options from the arguments; false on anything it does not understand.
bool parse(int argc, char** argv, ToolOptions& options) {
  // The command and the archive are positional and must come first, so "rartool list" with no
  // archive is a usage error.
  if (argc < 3) return false;
  options.command = argv[1];
  options.archive = argv[2];
  // After the archive, options and names may come in any order; whatever is not an option is kept
  // as a name.
  for (int i = 3; i < argc; ++i) {
    const char* arg = argv[i];
    long value = 0;
    // Because of the i + 1 < argc test, a -p or -o with nothing after it falls through to the dash
    // branch below and is refused, so nothing is read past argv.
    if (is(arg, "-p", "--password") && i + 1 < argc) {
      options.password = argv[++i];
    } else if (is(arg, "-o", "--output") && i + 1 < argc) {
      options.outputFolder = argv[++i];
    } else if (is(arg, nullptr, "--overwrite")) {
      options.overwrite = true;
    } else if (is(arg, nullptr, "--links")) {
      options.links = true;
    } else if (is(arg, nullptr, "--solid")) {
      options.solid = true;
    } else if (is(arg, nullptr, "--store")) {
      options.store = true;
    } else if (is(arg, "-j", "--junk-paths")) {
      options.junkPaths = true;
    } else if (is(arg, nullptr, "--audio")) {
      if (!number_value(argc, argv, i, 1, 4, value)) return false;
      options.audioChannels = static_cast<int>(value);
    } else if (is(arg, nullptr, "--block")) {
      if (!number_value(argc, argv, i, 1, 0x1000000, value)) return false;
      options.blockSymbols = static_cast<std::uint32_t>(value);
    } else if (arg[0] == '-' && arg[1] != '\0') {
      return false;
    } else {
      // For list, test and extract these are member names; for create they are the files to add.
      options.names.push_back(arg);
    }
  }
  // audioChannels stays 0 unless --audio was given, so only the pair --store and --audio together
  // is refused.
  return !(options.store && options.audioChannels > 0);
}

}  // namespace

int main(int argc, char** argv) {
  // Help and version are looked for in every argument before parsing, so they answer at once even
  // when the rest of the line would not parse.
  for (int i = 1; i < argc; ++i) {
    if (is(argv[i], "-h", "--help")) {
      print_help(stdout);
      return kExitOk;
    }
    if (is(argv[i], nullptr, "--version")) {
      std::printf("rartool %s\n", quorrbal_version());
      return kExitOk;
    }
  }
  ToolOptions options;
  if (!parse(argc, argv, options)) {
    // Every usage error prints the help on stderr and returns kExitUsage.
    print_help(stderr);
    return kExitUsage;
  }
  // Commands compare exactly and with case. Each run_ function already returns the highest exit
  // code of what went wrong.
  if (options.command == "list") return run_list(options);
  if (options.command == "test") return run_test(options);
  if (options.command == "extract") return run_extract(options);
  // "pack" is accepted as another name for create. Only this command needs at least one name here,
  // because the names are the files to pack.
  if (options.command == "create" || options.command == "pack") {
    if (options.names.empty()) {
      print_help(stderr);
      return kExitUsage;
    }
    return run_create(options);
  }
  std::fprintf(stderr, "rartool: unknown command %s\n", options.command.c_str());
  print_help(stderr);
  return kExitUsage;
}
