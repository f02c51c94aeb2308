// Argument handling and loading; the modes do the work.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/load_file.h"
#include "base/registry.h"
#include "base/version.h"
#include "module/byte_stream.h"
#include "module/module_check.h"
#include "player/player.h"
#include "tools/xmtool/xmtool.h"

namespace {

// The registry is built on first use, so the static ModeRegistration objects in mode files can add
// to it during static initialization, whatever the file order.
std::vector<const ToolMode*>& modes() {
  static std::vector<const ToolMode*> registered;
  return registered;
}

void print_help(std::FILE* out) {
  std::fprintf(out,
               "usage: xmtool [--<mode>] [--out FILE] [--seconds N] <file.xm>\n"
               "Loads an XM module with the player's loader and prints, traces, renders or plays it.\n"
               "Modes:\n");
  for (const ToolMode* mode : modes()) std::fprintf(out, "  --%-10s %s\n", mode->name, mode->help);
  std::fprintf(out,
               "  --%-10s %s\n"
               "  --%-10s %s\n"
               "Options:\n"
               "  --out FILE   where --render writes its WAV file (default: the module's name with .wav)\n"
               "  --seconds N  render or play N seconds (default: until the song wraps, at most 10 minutes)\n"
               "Exit status: 0 done, 1 not a loadable XM module (or no sound device for --play, or the\n"
               "WAV file could not be written), 2 usage, 3 loaded but broke an invariant.\n",
               "help", "this text", "version", "the version");
}

const ToolMode* find_mode(const char* name) {
  for (const ToolMode* mode : modes()) {
    if (std::strcmp(mode->name, name) == 0) return mode;
  }
  return nullptr;
}

// Reads the command line; null (after a message) on a usage error.
const ToolMode* parse(int argc, char** argv, ToolOptions& options) {
  const ToolMode* mode = find_mode("dump");
  for (int i = 1; i < argc; ++i) {
    // --out and --seconds take the next argument only when one follows; a trailing "--out" instead
    // falls through to the mode lookup and is reported as an unknown option, unless a mode is
    // named "out".
    const bool has_value = i + 1 < argc;
    if (std::strcmp(argv[i], "--out") == 0 && has_value) {
      options.output = argv[++i];
    } else if (std::strcmp(argv[i], "--seconds") == 0 && has_value) {
      char* end = nullptr;
      // The whole argument must parse: "3x" stops at 'x' and is refused, an empty argument leaves
      // the value at 0 and is refused, and !(seconds > 0) also refuses NaN; the upper limit is
      // 86400, one day.
      options.seconds = std::strtod(argv[++i], &end);
      if (*end != '\0' || !(options.seconds > 0) || options.seconds > 24 * 3600) {
        std::fprintf(stderr, "xmtool: --seconds wants a positive number, not %s\n", argv[i]);
        return nullptr;
      }
    } else if (std::strncmp(argv[i], "--", 2) == 0) {
      mode = find_mode(argv[i] + 2);
      if (!mode) {
        std::fprintf(stderr, "xmtool: unknown option %s\n", argv[i]);
        return nullptr;
      }
    } else {
      // A later path replaces an earlier one.
      options.path = argv[i];
    }
  }
  // A missing path returns null without a message of its own, and main then prints the help.
  if (options.path.empty()) return nullptr;
  return mode;
}

}  // namespace

ModeRegistration::ModeRegistration(const ToolMode& mode) { modes().push_back(&mode); }

int main(int argc, char** argv) {
  // --help and --version are looked for across every argument before parsing, so they win over
  // errors elsewhere: "xmtool --bogus --help" prints the help and exits with 0, and "--out --help"
  // prints the help rather than naming an output file.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      print_help(stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("xmtool %s\n", quorrbal_version());
      return 0;
    }
  }
  ToolOptions options;
  const ToolMode* mode = parse(argc, argv, options);
  if (!mode) {
    print_help(stderr);
    return 2;
  }
  std::size_t size = 0;
  void* loaded = load_whole_file(options.path.c_str(), &size);
  if (loaded == nullptr) {  // missing, unreadable, a folder
    std::fprintf(stderr, "xmtool: cannot read %s\n", options.path.c_str());
    return 1;
  }
  const auto* first = static_cast<const std::uint8_t*>(loaded);
  // The loaded buffer is copied and released at once, so the stream reads only from bytes, which
  // lives until the end of main.
  const std::vector<std::uint8_t> bytes(first, first + size);
  registry_free(loaded, nullptr);
  ByteStream stream{bytes};
  byte_stream_set_hooks();
  ModuleContext* context = module_context_create(&stream, nullptr);
  if (!context) {
    std::fprintf(stderr, "xmtool: %s is not a loadable XM module\n", options.path.c_str());
    return 1;
  }
  const char* failure = module_invariant_failure(context);
  // The mode still runs on a module that breaks an invariant, and the exit status is then 3
  // whatever the mode returns.
  if (failure) std::fprintf(stderr, "xmtool: loaded module breaks an invariant: %s\n", failure);
  const int code = mode->run(*context, options, stdout);
  module_context_free(context);
  return failure ? 3 : code;
}
