// The game's connection to the music: the memory stream the player reads modules through, the
// module stored in the program, the switch to a dropped module, and the fade at exit.
//
// Owns the module buffer (the data of a module loaded at run time: an archive member or a
// dropped file) and the context that plays, in the game's state record. Main thread only:
// start-up, the window's hooks and the exit hook; the music itself is mixed on the output
// thread, which player_stop has ended before anything here is freed.
#pragma once

#include <cstdint>
#include <span>

// A module held in memory, read through the player's stream hooks.
struct MemoryStream {
  std::int32_t size;      // bytes of module data
  std::int32_t position;  // the next byte to read, 0..size
  const std::uint8_t* data;
};

// The five stream hooks over a MemoryStream (the descriptor is the stream itself). Reads copy
// what lies between the position and the end; seeks take origins 0, 1 and 2 (the low 8 bits),
// leave the position unchanged for any other, and keep it inside 0..size.
void* stream_open(void* stream);
void stream_close(void* handle);
void stream_read(void* destination, std::int32_t length, void* handle);
void* stream_seek(void* handle, std::int32_t offset, std::int32_t origin);
std::int32_t stream_tell(void* handle);

// Module data the game loaded at run time: an archive member or a dropped file, a block of the
// global allocation registry; null data for none.
struct LoadedModule {
  void* data = nullptr;
  std::int32_t size = 0;
};

// The module stored in the program (made at build time from the music's source); empty when
// the program was built without one.
std::span<const std::uint8_t> embedded_module();

// game_startup, once, with the member the archive pick extracted (or none): registers the
// stream hooks and starts the music. The member plays when it loads as an XM module; otherwise
// the embedded module does. Nothing plays when neither loads. The member becomes the module
// buffer, which the next switch gives back. (For the whole-program checks only:
// QUORRBAL_TEST_OUTPUT_STALL_MS holds the output thread still that long, once, after a second
// of music.)
void start_embedded_music(LoadedModule picked);

// The drop rule's music route: loads the file whole, stops and frees the music that plays and
// the module buffer, and starts the file's module. Returns player_start's result: 0 when the
// file cannot be read or is no module, and then the game is silent until the next switch.
int switch_module(const char* path);

// The on_exit hook: fades the music that plays out (about three seconds) and waits 200 ms more;
// then, when the output thread fell behind during the run, says on stderr how many blocks
// came late (the debug log is the inspector's alone).
void stop_music();

// The context that plays, or null.
struct ModuleContext;
ModuleContext* current_music();
