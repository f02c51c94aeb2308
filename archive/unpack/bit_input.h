// The decoders' bit input over one member's packed data, most significant
// bit first. A 64-bit accumulator is refilled a word at a time from a 64 KB buffer, which is
// reloaded from a PackedSource (the reader's packed data, decrypted as it comes) when fewer
// than eight bytes remain.
//
// Past the real end the input reads zero bits for a few bytes and then reports overrun(), so a
// decoder that loops on exhausted input always stops; used_more_than_it_had() tells afterwards
// whether a member used more bits than it had. The reader owns one for all its members and
// starts it afresh at each member's data; the decoders take their bits through it. Runs on the
// thread of the reader that owns it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

// Where the bit input takes a member's packed bytes from: the reader's packed data, or a test's
// bytes. Whole cipher blocks are asked for (multiples of 16 bytes) except at the end.
class PackedSource {
 public:
  // Up to out.size() bytes of the member's data; fewer only when its data has ended.
  virtual std::size_t read(std::span<std::uint8_t> out) = 0;
  // The bytes of the member's data known not to be read yet (for a member split over volumes,
  // those of the volume being read).
  virtual std::uint64_t remaining() const = 0;

 protected:
  ~PackedSource() = default;
};

// The next bits of the input and where the buffer's next byte is: the words a decoder's loop
// works on. Plain value.
struct BitWord {
  std::uint64_t bits = 0;  // the next bits, most significant first
  unsigned count = 0;      // how many of them are valid
  std::size_t pos = 0;     // next byte of the buffer to go into bits

  // At least 56 valid bits afterwards, from the buffer at pos (8 bytes there must be readable).
  void fill_from(const std::uint8_t* buffer) {
    bits |= load_big_endian(buffer + pos) >> count;
    pos += (63 - count) >> 3;
    count |= 56;
  }
  // The next 16 bits, not consumed.
  std::uint32_t peek16() const { return static_cast<std::uint32_t>(bits >> 48); }
  void skip(unsigned n) {
    bits <<= n;
    count -= n;
  }
  // The next n bits (0 to 16) as a number, consumed.
  std::uint32_t take(unsigned n) {
    const auto value = static_cast<std::uint32_t>((bits >> 32) >> (32 - n));
    skip(n);
    return value;
  }

  static std::uint64_t load_big_endian(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::little) {
      v = v >> 32 | v << 32;
      v = (v & 0xFFFF0000FFFF0000u) >> 16 | (v & 0x0000FFFF0000FFFFu) << 16;
      v = (v & 0xFF00FF00FF00FF00u) >> 8 | (v & 0x00FF00FF00FF00FFu) << 8;
    }
    return v;
  }
};

class BitInput {
 public:
  static constexpr std::size_t kBufferBytes = 0x10000;  // a multiple of the cipher block

  // A member starts: bit position 0 and a fresh fill from its packed data.
  void start(PackedSource& packed);

  // At least 56 bits in the accumulator afterwards (zeros past the end).
  void refill() {
    if (word.pos + 8 > fill) [[unlikely]] reload();
    word.fill_from(buffer);
  }
  std::uint32_t peek16() const { return word.peek16(); }
  void skip(unsigned n) { word.skip(n); }
  std::uint32_t take(unsigned n) { return word.take(n); }
  bool overrun() const { return ranOut; }

  // A decoder's hot loop holds the next bits in its own registers: made from the input, used
  // through the same calls, put back before anything else reads the input (and taken again
  // after). The window's bytes that such a loop writes can then not be taken for these words
  // (nor for the buffer's fill, which it keeps too).
  class Held {
   public:
    explicit Held(BitInput& input) : in(input) { take_again(); }
    void put_back() { in.word = word; }
    void take_again() {
      word = in.word;
      fill = in.fill;
    }
    // As BitInput::refill; false once the input has run out.
    bool refill() {
      if (word.pos + 8 > fill) [[unlikely]] {
        put_back();
        in.reload();
        take_again();
        if (in.ranOut) return false;
      }
      word.fill_from(in.buffer);
      return true;
    }
    std::uint32_t peek16() const { return word.peek16(); }
    void skip(unsigned n) { word.skip(n); }
    std::uint32_t take(unsigned n) { return word.take(n); }

   private:
    BitInput& in;
    BitWord word;
    std::size_t fill;
  };

  std::uint64_t consumed_bits() const { return (base + word.pos) * 8 - word.count; }
  bool used_more_than_it_had() const { return ranOut || consumed_bits() > delivered * 8; }
  // Whole bytes of real input from the current byte position on.
  std::uint64_t bytes_left() const {
    const std::uint64_t byte = consumed_bits() / 8;
    const std::uint64_t real = delivered + packed->remaining();
    return byte < real ? real - byte : 0;
  }

 private:
  static constexpr std::size_t kSlack = 16;    // zero bytes read past the end before overrun
  static constexpr std::size_t kPadding = 64;  // zeros kept after the filled part

  void reload();

  PackedSource* packed = nullptr;
  std::uint64_t delivered = 0;  // bytes the source has given for this member
  std::uint64_t base = 0;       // member offset of buffer[0]
  std::size_t fill = 0;         // bytes of the buffer that hold packed data
  BitWord word;
  bool sourceDone = false;
  bool ranOut = false;
  std::uint8_t buffer[kBufferBytes + kPadding];
};
