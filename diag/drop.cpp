// The window's drop hook for files that are not music: the whole file is loaded and inspected
// as an S3M module, and its bytes and summary are kept until the next drop (see
// s3m_inspect.h). Main thread only.
#include "base/load_file.h"
#include "base/registry.h"
#include "diag/internal.h"
#include "diag/log.h"
#include "diag/s3m_inspect.h"

void release_dropped_inspection() {
  DiagState& state = diag_state();
  // The summary refers into the bytes: it goes first, with its registry and tables.
  s3m_summary_free(state.droppedSummary);
  state.droppedSummary = nullptr;
  if (state.droppedImage != nullptr) registry_free(state.droppedImage, nullptr);
  state.droppedImage = nullptr;
}

void inspect_dropped_file(const char* path) {
  log_clear();
  release_dropped_inspection();
  std::size_t size = 0;
  DiagState& state = diag_state();
  state.droppedImage = load_whole_file(path, &size);
  state.droppedSummary = inspect_s3m(static_cast<std::uint8_t*>(state.droppedImage), size);
}
