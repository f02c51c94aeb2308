// Start-up's pictures on screen: the window icon handed to the display, and the loading
// frame shown while the rest of the game is prepared. Main thread, start-up only.
#pragma once

// game_startup, before display_open: gives the display the game's window icon.
void install_window_icon();

// game_main, right after prepare_game_images: the background with ".. loading .." centred
// in the current font (font 0), presented once.
void show_loading_frame();
