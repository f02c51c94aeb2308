// The archive pick: at start-up, one member of the data archive beside the program, chosen at
// random and extracted with the program's password, for the music to play, so that the music
// can change from launch to launch. Main thread, start-up only.
#pragma once

#include "game/music.h"

inline constexpr const char* kDataArchive = "./tavoro.rar";
inline constexpr const char* kDataArchivePassword = "m271k";

// game_startup, right after seeding, with the result of its existence test of the archive
// (made before the seeding). When the archive exists and lists at least one member, draws one
// game_rand() to pick a member: member game_rand() % count in archive order. Returns what it
// extracted, which start-up hands to start_embedded_music; nothing when that fails. Without
// the archive, or with none listed, nothing is done and nothing is drawn.
LoadedModule pick_archive_member(int archive_exists);
