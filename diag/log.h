// The debug log: a plain text file, "./debug.log" unless a caller names another, into which
// the program writes its diagnostic lines.
//
// Every write opens the file, writes and closes it again, so the file is whole at every moment
// and another program may read it while the game runs. A failed open drops the write without a
// word. Formatted lines go through the shared 256-character text buffer (base/text_buffer.h) and
// are cut to 255 characters. Owns the log's path and sink (in the folder's state, internal.h).
// Main thread only: the frame loop's thread, which also runs the window's hooks.
#pragma once

inline constexpr const char* kDefaultLogPath = "./debug.log";

// Writes text to the log. With a text the file is opened for appending and the text written,
// followed by a line break when newline is nonzero; with a null text the file is created or
// emptied and nothing is written. The file is path, else the path of the last write, else
// kDefaultLogPath; that file becomes the path of later writes even when it could not be opened.
// Its callers use the named forms below.
void log_write(const char* text, const char* path, int newline);

// Empties the log: log_write(null, null, 1). Start-up, and the drop hook before each inspection.
void log_clear();
// Empties the file at path and makes it the log of later writes. Tests and benchmarks, which keep
// their logs apart so.
void log_clear_at(const char* path);
// Appends text and a line break. The inspector's lines.
void log_line(const char* text);
// Appends text without a line break. The pieces of an inspector line too long for the text buffer.
void log_append(const char* text);

// Formats like printf (the log uses %i %d %u %x %X %c %s with widths and leading zeros) into
// the shared text buffer, cut to 255 characters, and appends it to the log as one line.
// The S3M inspector writes its lines with it. The arguments must not point into the shared
// text buffer.
[[gnu::format(printf, 1, 2)]] void log_printf(const char* format, ...);

// The path of the last write, or null before the first. The log keeps its own copy of the
// text, so a caller's path need not outlive the call.
const char* log_path();

// A sink takes the log's texts in place of the file, each with its newline flag, in order;
// emptying the log then touches nothing. Null (the start) writes to the file again. The game
// never sets one; the command-line inspector prints through one and the fuzz target discards.
using LogSink = void (*)(const char* text, int newline);
void log_set_sink(LogSink sink);
// Whether a sink takes the texts (then there is no file to show).
bool log_has_sink();

// Tests: puts the folder back to its start: no log path, no sink, and the last drop
// inspection (its file's bytes and its summary) given back.
void diag_reset();
