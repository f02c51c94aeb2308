// Packed bytes lying in memory, as a PackedSource for the decoders' bit input: comments (which
// are never encrypted), and the tests and benchmarks that feed a decoder bytes. Plain value;
// the thread that reads it.
#pragma once

#include <algorithm>
#include <cstring>
#include <span>

#include "archive/unpack/bit_input.h"

class SpanSource final : public PackedSource {
 public:
  explicit SpanSource(std::span<const std::uint8_t> bytes) : rest(bytes) {}
  std::size_t read(std::span<std::uint8_t> out) override {
    const std::size_t count = std::min(out.size(), rest.size());
    if (count > 0) std::memcpy(out.data(), rest.data(), count);
    rest = rest.subspan(count);
    return count;
  }
  std::uint64_t remaining() const override { return rest.size(); }

 private:
  std::span<const std::uint8_t> rest;
};
