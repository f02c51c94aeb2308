// Decode tables: symbols written with the writer's canonical codes come back through the
// reader's tables, for codes short enough for the direct table and long ones up to 15 bits;
// lengths that make no proper code still decode to something and consume bits.
#include <gtest/gtest.h>

#include "archive/unpack20/huffman.h"
#include "archive_fixture.h"

namespace {

// Decodes count symbols from packed bytes with a table built from lengths.
std::vector<unsigned> decode_all(const Bytes& packed, std::span<const std::uint8_t> lengths, std::size_t count) {
  SpanSource data{packed};
  auto bits = std::make_unique<BitInput>();
  bits->start(data);
  auto table = std::make_unique<DecodeTable>();
  build_decode_table(*table, lengths);
  std::vector<unsigned> symbols;
  for (std::size_t i = 0; i < count; ++i) {
    bits->refill();
    symbols.push_back(decode_symbol(*bits, *table));
  }
  return symbols;
}

TEST(DecodeTable, CanonicalCodesOfEveryLengthRoundTrip) {
  // Fibonacci-like frequencies make a code as deep as the limit allows.
  std::vector<std::uint32_t> frequencies(kMainSymbols, 0);
  std::uint32_t a = 1, b = 1;
  for (int s = 0; s < 40; ++s) {
    frequencies[s * 7] = a;
    std::tie(a, b) = std::pair(b, a + b);
  }
  const auto lengths = code_lengths(frequencies);
  EXPECT_EQ(*std::max_element(lengths.begin(), lengths.end()), kMaxCodeLength);
  const auto codes = canonical_codes(lengths);
  std::vector<unsigned> sent;
  std::mt19937 random(1);
  for (int i = 0; i < 2000; ++i) sent.push_back((random() % 40) * 7);
  Bytes packed;
  BitOutput out{packed};
  for (const unsigned s : sent) out.put(codes[s], lengths[s]);
  out.align();
  EXPECT_EQ(decode_all(packed, lengths, sent.size()), sent);
}

TEST(DecodeTable, ALoneCodeAndAnEmptyTableStillDecode) {
  std::vector<std::uint8_t> lone(kDistanceSymbols, 0);
  lone[5] = 1;
  EXPECT_EQ(decode_all(Bytes(4, 0x00), lone, 3), (std::vector<unsigned>{5, 5, 5}));
  // No code at all: every look-up gives the first symbol slot (0) and takes 15 bits.
  const std::vector<std::uint8_t> empty(kRepeatLengthSymbols, 0);
  EXPECT_EQ(decode_all(Bytes(8, 0xFF), empty, 2), (std::vector<unsigned>{0, 0}));
}

}  // namespace
