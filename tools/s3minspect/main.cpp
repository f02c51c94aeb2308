// Runs the game's S3M inspection on one file and prints the debug
// log it writes to stdout, through a log sink: no log file is written and no viewer is opened.
#include <cstdio>
#include <cstring>

#include "base/load_file.h"
#include "base/registry.h"
#include "base/version.h"
#include "diag/log.h"
#include "diag/s3m_inspect.h"

namespace {

// Exit statuses, matching the help text: 0 when inspection returns a summary, 1 when it returns
// none, 2 for bad arguments or a file that cannot be read.
constexpr int kTaken = 0;
constexpr int kNotS3m = 1;
constexpr int kUsage = 2;

void print_help(std::FILE* out) {
  std::fprintf(out,
               "usage: s3minspect <file>\n"
               "Inspects the file as the game inspects a dropped one, as an S3M module, and prints the\n"
               "debug log it writes. Nothing is written to disk and no viewer is opened.\n"
               "  --help     this text\n"
               "  --version  the version\n"
               "Exit status: 0 taken as an S3M module, 1 not an S3M module, 2 usage or unreadable file.\n");
}

// The log sink writes one piece of log text to stdout and ends the line only when newline is
// nonzero.
void print_to_stdout(const char* text, int newline) {
  std::fputs(text, stdout);
  if (newline != 0) std::fputc('\n', stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = nullptr;
  // Arguments are taken in order and the first one that decides ends the run, so "s3minspect --x
  // --help" fails on --x with status 2 before --help is seen; a second path is also a usage error.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      print_help(stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("s3minspect %s\n", quorrbal_version());
      return 0;
    }
    if (std::strncmp(argv[i], "--", 2) == 0 || path != nullptr) {
      std::fprintf(stderr, "s3minspect: unexpected argument %s\n", argv[i]);
      print_help(stderr);
      return kUsage;
    }
    path = argv[i];
  }
  if (path == nullptr) {
    print_help(stderr);
    return kUsage;
  }
  std::size_t size = 0;
  void* image = load_whole_file(path, &size);
  if (image == nullptr) {
    std::fprintf(stderr, "s3minspect: cannot read %s\n", path);
    return kUsage;
  }
  // The sink is set before inspection so that everything the inspection logs goes to stdout.
  log_set_sink(print_to_stdout);
  S3mSummary* summary = inspect_s3m(static_cast<std::uint8_t*>(image), size);
  // In this code a null summary is the only sign that the file was not taken as an S3M module.
  const int status = summary != nullptr ? kTaken : kNotS3m;
  s3m_summary_free(summary);
  registry_free(image, nullptr);
  return status;
}
