// A readable record of what the sequencer did, tick by tick.
//
// trace_tick runs one tick of a context and describes it: the order, row and tick it ran,
// then for each channel the note, instrument, period, volume, panning, envelope values and
// fade-out, and the voice it drives with that voice's frequency and levels. The module tool
// prints it; tests compare it between runs. Used on whichever thread drives the context
// (never while a mixer does).
//
// The text of one tick:
//   o  3 r 12 t  0                                   order, row, tick
//     c00 n 48 i  0 p  4608 v 64 pan 128 ve 64 pe 32 fo 65536 -> v32 on  f  8363 L 63 R 63 pos0
// per channel: key index (note - 1), instrument index (0-based), period with this tick's
// offset, volume with this tick's offset, panning, volume and panning envelope values,
// fade-out level, then the voice it drives: its slot, whether a sample sounds on it, its
// frequency, left and right levels and play position.
#pragma once

#include <cstddef>
#include <span>

#include "module/module.h"

// Room for one tick of the widest module.
inline constexpr std::size_t kTickTraceCapacity = 64 + kMaxChannels * 128;

// Runs context->tickFunction once (player_tick when none is set) and writes the tick's text,
// lines ending in '\n', NUL-terminated, into out (cut short when out is too small).
// Returns the characters written, without the NUL.
std::size_t trace_tick(ModuleContext* context, std::span<char> out);
