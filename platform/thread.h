// A thread of the program's own, at raised priority.
//
// One back-end implements it. Called by the music output: it starts the output thread on the
// main thread and, after the thread has said it is done, joins it there.
#pragma once

struct PlatformThread;

using ThreadEntry = void (*)(void* argument);

// Starts entry(argument) at once on a new thread running at the highest priority the system
// grants (time-critical when it can). Null when no thread could be made.
PlatformThread* platform_thread_start(ThreadEntry entry, void* argument);

// Waits until the thread's entry has returned and frees it. Null is ignored.
void platform_thread_join(PlatformThread* thread);
