// State shared between the player's own files, not for the host.
#pragma once

#include "module/module.h"

// The current context; stored with release so that the output thread's fade step, which
// loads it with acquire, sees a fully reset context. Host thread only.
void set_current_context(ModuleContext* context);
// Drops the song-progress memory of a context that is being freed, so that a later context
// at the same address starts from 0.
void forget_song_progress(const ModuleContext* context);
