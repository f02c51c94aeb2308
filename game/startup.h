// Start-up and the endless frame loop of the game.
#pragma once

// Runs start-up, prepares the game and loops for ever. Returns 1 only when start-up failed
// (after telling the user); the process otherwise ends when the window is closed.
int game_main();

// Seeds rand(), opens the display and registers the game's hooks. 1 on success, 0 when the
// display could not be opened.
int game_startup();

// 1 when the file opens for binary reading (it is closed again at once), else 0.
int file_exists(const char* path);
