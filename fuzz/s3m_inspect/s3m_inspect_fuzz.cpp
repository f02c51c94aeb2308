// Feeds arbitrary bytes to the S3M inspector, from a
// block of exactly their size (the inspector writes into it, as into a dropped file). The log
// goes to a sink that checks each text and discards it, so nothing is written to disk and no
// viewer is asked for. Nothing may crash, leak or read outside the bytes; the summary's tables
// must agree with the file.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "diag/log.h"
#include "diag/s3m_inspect.h"

namespace {

void check_text(const char* text, int) {
  // A formatted line is cut at 255 characters; the order line comes in pieces no longer.
  if (std::strlen(text) > 255) std::abort();
}

void check_summary(const S3mSummary& summary) {
  if (summary.enabledChannels > 32 || summary.patternTableSize > 254) std::abort();
  const std::size_t orders = std::size_t{summary.orderCount[0]} | std::size_t{summary.orderCount[1]} << 8;
  if (summary.orderList[orders] != 255) std::abort();
  for (std::size_t k = 0; k < orders; ++k) {
    if (summary.orderList[k] >= 254) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  log_set_sink(check_text);
  auto* image = static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size));
  if (image == nullptr) return 0;
  if (size > 0) std::memcpy(image, data, size);
  S3mSummary* summary = inspect_s3m(image, size);
  if (summary != nullptr) check_summary(*summary);
  s3m_summary_free(summary);
  std::free(image);
  return 0;
}
