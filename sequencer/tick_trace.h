// sequencer/tick_trace.h: a readable record of what the sequencer did, tick by tick.
//
// trace_tick runs one tick of a context and describes it: the order, row and tick it ran,
// then for each channel the note, instrument, period, volume, panning, envelope values and
// fade-out, and the voice it drives with that voice's frequency and levels. The module tool
// prints it; tests compare it between runs. Used on whichever thread drives the context
// (never while a mixer does).
#pragma once

#include <cstddef>
#include <span>

#include "player/module.h"

// Room for one tick of the widest module.
inline constexpr std::size_t TICK_TRACE_CAPACITY = 64 + MAX_CHANNELS * 128;

// Runs context->tickFunction once (player_tick when none is set) and writes the tick's text,
// lines ending in '\n', NUL-terminated, into out (cut short when out is too small).
// Returns the characters written, without the NUL.
std::size_t trace_tick(ModuleContext* context, std::span<char> out);
