// The diagnostics folder's one state record and the helpers its files share (the log, the
// inspector's two files, the drop hook); nobody else includes it. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "diag/log.h"

struct AllocationRegistry;
struct S3mSummary;

struct DiagState {
  std::string logPath;  // the path of the last write; meaningful when logPathSet
  bool logPathSet = false;
  LogSink logSink = nullptr;
  void* droppedImage = nullptr;          // the last dropped file's bytes (global registry)
  S3mSummary* droppedSummary = nullptr;  // what the inspector made of them, or null
};

DiagState& diag_state();

// Gives back the last drop inspection: its summary with the inspection's registry, then the
// file's bytes. The next drop and diag_reset call it.
void release_dropped_inspection();

// >>inspection

// A zero-filled block of size bytes registered in registry; null, keeping nothing, when memory
// is short or the registry is full.
void* inspection_block(std::size_t size, AllocationRegistry* registry);

// Makes the pattern table and unpacks every pattern the kept orders name, logging as it goes.
// pattern_pointers is the file offset of the pattern parapointers. 0 when memory is short.
int inspect_patterns(S3mSummary& summary, std::span<std::uint8_t> image, std::size_t pattern_pointers,
                     std::uint16_t pattern_count);
