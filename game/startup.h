// Start-up and the endless frame loop of the game. Main thread only.
#pragma once

#include "display/events.h"

// Runs start-up, prepares the game and loops for ever. Returns 1 only when start-up failed
// (after telling the user); the process otherwise ends when the window is closed.
int game_main();

// Seeds rand(), opens the display, registers the game's hooks and the drop rule's routes
// (the music switch and the S3M inspection) and starts the music. 1 on success, 0 when the
// display could not be opened (then nothing is registered and no music starts).
int game_startup();

// 1 when the file opens for binary reading (it is closed again at once), else 0.
int file_exists(const char* path);

// The game's window-event hooks, as start-up registers them: the new-puzzle click, the digit
// wheel, the drop rule (game/drop.h) and the music's exit fade; the other events are not
// reported.
EventHooks game_event_hooks();

// One turn of the frame loop: frame_time from the clock, the frame composed, then presented by
// display_update (which pumps the window's events first and paces the frame). The endless loop
// runs it; so do the tests, one frame at a time. Returns display_update's result.
int run_frame();
