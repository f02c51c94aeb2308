// The cipher of encrypted members of unpack version 13 to 15 (the 1.5
// cipher): four 16-bit key words made from the password through the CRC-32 table, then one
// keystream byte per data byte. It covers a member's packed data only (never headers or
// comments), one keystream for the whole of it: a member split over volumes is decrypted as
// its joined data, with one key set-up.
//
// The state is a value; the reader keeps one per member it decrypts. Any thread; a state
// belongs to one thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <span>

struct Cipher15State {
  std::array<std::uint16_t, 4> key{};
};

// Reader, before an encrypted 1.5 member's data: the key set-up from the password's bytes
// (taken as 8-bit bytes, no terminator).
void crypt15_set_keys(Cipher15State& state, std::span<const char> password);

// Reader, on the member's packed data in order, in pieces of any size: decrypts in place
// (the same call would encrypt), moving the keystream on by one step per byte.
void crypt15_bytes(Cipher15State& state, std::span<std::uint8_t> bytes);
