// The archive pick: at start-up, one member of the data archive beside the program, chosen at
// random, extracted with the program's password into the music's module buffer, so that the
// music can change from launch to launch. Main thread, start-up only.
#pragma once

inline constexpr const char* kDataArchive = "./tavoro.rar";
inline constexpr const char* kDataArchivePassword = "m271k";

// game_startup, right after seeding, with the result of its existence test of the archive
// (made before the seeding). When the archive exists and lists at least one member, draws one
// game_rand() to pick a member and extracts it into the module buffer (null when that fails).
// Without the archive, or with none listed, nothing is done and nothing is drawn.
void pick_archive_member(int archive_exists);
