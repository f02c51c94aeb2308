// Whole-file loading into one registered block. Main thread only.
#pragma once

#include <cstddef>
#include <cstdio>

// Reads the whole file at path ("rb") into one block of exactly its length, registered in
// the global allocation registry. *size (when size is not null) receives the length. Null,
// with *size = 0, when the file cannot be opened, measured or read in full, or memory is
// short. The music hookup and the drop inspection load files with it.
void* load_whole_file(const char* path, std::size_t* size);

// The length in bytes of an open file, leaving its position unchanged; -1 when the file
// cannot be measured (null, or a stream that cannot seek).
long file_length(std::FILE* file);
