// The debug log (see log.h): one open, write and close per call, or a sink in its place.
// Owns the folder's state record. Main thread only.
#include "diag/log.h"

#include <cstdarg>
#include <cstdio>

#include "base/text_buffer.h"
#include "diag/internal.h"

// A function-local static, created on first use and shared by every diag file through this
// accessor.
DiagState& diag_state() {
  static DiagState state;
  return state;
}

void log_write(const char* text, const char* path, int newline) {
  DiagState& state = diag_state();
  const char* used = path != nullptr ? path : state.logPathSet ? state.logPath.c_str() : kDefaultLogPath;
  if (state.logSink != nullptr) {
    if (text != nullptr) state.logSink(text, newline);
  } else if (std::FILE* file = std::fopen(used, text != nullptr ? "a" : "w")) {
    if (text != nullptr) std::fprintf(file, newline != 0 ? "%s\n" : "%s", text);
    std::fclose(file);
  }
  // When used is logPath's own buffer, the assign is skipped rather than assigning the string from
  // itself.
  if (!state.logPathSet || used != state.logPath.c_str()) state.logPath.assign(used);
  state.logPathSet = true;
}

void log_clear() { log_write(nullptr, nullptr, 1); }

void log_clear_at(const char* path) { log_write(nullptr, path, 1); }

void log_line(const char* text) { log_write(text, nullptr, 1); }

void log_append(const char* text) { log_write(text, nullptr, 0); }

void log_printf(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  // The arguments must not point into text_buffer(), since formatting overwrites it before
  // log_line reads it.
  format_text_v(text_buffer(), format, args);
  va_end(args);
  log_line(text_buffer().data());
}

const char* log_path() {
  const DiagState& state = diag_state();
  return state.logPathSet ? state.logPath.c_str() : nullptr;
}

void log_set_sink(LogSink sink) { diag_state().logSink = sink; }

bool log_has_sink() { return diag_state().logSink != nullptr; }

void diag_reset() {
  // Gives back the drop inspection's summary and bytes before the log state is cleared.
  release_dropped_inspection();
  DiagState& state = diag_state();
  state.logPath.clear();
  state.logPathSet = false;
  state.logSink = nullptr;
}
