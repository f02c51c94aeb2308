// Argument handling and loading; the modes do the printing.
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "module/byte_stream.h"
#include "module/module_check.h"
#include "player/player.h"
#include "tools/xmdump/xmdump.h"

namespace {

// The registry is a function-local static built on first use, so mode registrations running as
// static initializers in other files can add to it before main, whatever order the files are
// initialized in.
std::vector<const XmdumpMode*>& modes() {
  static std::vector<const XmdumpMode*> registered;
  return registered;
}

void print_help(std::FILE* out) {
  std::fprintf(out,
               "usage: xmdump [--<mode>] <file.xm>\n"
               "Loads an XM module with the player's loader and prints what it made of it.\n"
               "Modes:\n");
  for (const XmdumpMode* mode : modes()) std::fprintf(out, "  --%-10s %s\n", mode->name, mode->help);
  std::fprintf(out, "  --%-10s %s\n", "help", "this text");
  std::fprintf(out, "Exit status: 0 printed, 1 not a loadable XM module, 2 usage, 3 loaded but broke an invariant.\n");
}

// A linear search by exact name that returns null when no mode has that name.
const XmdumpMode* find_mode(const char* name) {
  for (const XmdumpMode* mode : modes()) {
    if (std::strcmp(mode->name, name) == 0) return mode;
  }
  return nullptr;
}

}  // namespace

XmdumpModeRegistration::XmdumpModeRegistration(const XmdumpMode& mode) { modes().push_back(&mode); }

int main(int argc, char** argv) {
  // If no "dump" mode is registered, this default is null, and a run without a mode option ends as
  // a usage error.
  const XmdumpMode* mode = find_mode("dump");
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      print_help(stdout);
      return 0;
    }
    // Every "--" argument names a mode and the last one wins; any other argument is the path, and
    // a later path replaces an earlier one.
    if (std::strncmp(argv[i], "--", 2) == 0) {
      mode = find_mode(argv[i] + 2);
      if (!mode) {
        std::fprintf(stderr, "xmdump: unknown option %s\n", argv[i]);
        print_help(stderr);
        return 2;
      }
    } else {
      path = argv[i];
    }
  }
  if (!path || !mode) {
    print_help(stderr);
    return 2;
  }
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened exits with 1, the same status as a file that does not load.
  if (!in) {
    std::fprintf(stderr, "xmdump: cannot read %s\n", path);
    return 1;
  }
  const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
  ByteStream stream{bytes};
  byte_stream_set_hooks();
  ModuleContext* context = module_context_create(&stream, nullptr);
  if (!context) {
    std::fprintf(stderr, "xmdump: %s is not a loadable XM module\n", path);
    return 1;
  }
  // A broken invariant is reported but the mode still runs; status 3 then replaces the mode's own
  // code.
  const char* failure = module_invariant_failure(context);
  if (failure) std::fprintf(stderr, "xmdump: loaded module breaks an invariant: %s\n", failure);
  const int code = mode->run(*context, path, stdout);
  module_context_free(context);
  return failure ? 3 : code;
}
