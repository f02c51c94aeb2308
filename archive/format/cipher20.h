// The block cipher of password-protected members (the RAR 2.0 one): 16-byte
// blocks, four 32-bit key words and a 256-byte substitution table, both made from the password;
// the key words change after every block, so a member is decrypted in one pass from its start.
//
// The state is a value: the reader keeps one per member it decrypts, the writer one per member
// it encrypts. Any thread; a state belongs to one thread at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "archive/format/blocks.h"

inline constexpr std::size_t kCipherBlock = 16;

struct CipherState {
  std::array<std::uint32_t, 4> key{};
  std::array<std::uint8_t, 256> substitution{};
};

// Reader and writer, before each encrypted member: the key set-up from the password's bytes
// (at most kMaxArchivePassword of them are used; longer ones are refused before this is reached).
void crypt_set_keys(CipherState& state, std::span<const char> password);

// One block in place, then the key update.
void crypt_encrypt_block(CipherState& state, std::uint8_t* block);
void crypt_decrypt_block(CipherState& state, std::uint8_t* block);

// Whole blocks in place, in order. A tail shorter than a block is taken as a block with zeros
// after it (the zeros are not written back): hostile sizes never reach past bytes.
void crypt_encrypt_bytes(CipherState& state, std::span<std::uint8_t> bytes);
void crypt_decrypt_bytes(CipherState& state, std::span<std::uint8_t> bytes);
