// System services that are neither window nor sound.
//
// One back-end implements them. Main thread only.
#pragma once

#include <cstdio>

#include "platform/window.h"

// display_message_box. A modal box with the text, the caption and an OK button, owned by the
// window when there is one (null: no owner). Returns 1 when the box was shown, 0 when it
// could not be (no display at all).
int platform_message_box(PlatformWindow* owner, const char* text, const char* caption);

// display_open switches the screen saver off, display_close switches it on again at exit.
void platform_screen_saver_enable(bool enable);

// The debug-log viewer. Opens the file in the desktop's viewer for its kind and does not wait
// for the viewer. 1 when a viewer was started, 0 otherwise.
int platform_open_for_viewing(const char* path);

// The command-line tools: whether the stream (stdout, stderr) is a terminal, where a progress
// bar may redraw its line. false for files, pipes and a null stream.
bool platform_stream_is_terminal(std::FILE* stream);

// display_close with its exit flag: ends the process at once with the code. Does not return.
[[noreturn]] void platform_exit_process(int code);
