// The container's fixed numbers, which the reader and the writer share: the
// marker, the block types, the header flags, the stored method and the longest name and
// password. Constants only.
#pragma once

#include <cstddef>
#include <cstdint>

// The seven bytes every archive of this format starts with.
inline constexpr std::uint8_t kMarker[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};

// Block types (HEAD_TYPE).
inline constexpr std::uint8_t kMainBlock = 0x73;
inline constexpr std::uint8_t kFileBlock = 0x74;

// Main header flags.
inline constexpr std::uint16_t ARCHIVE_SOLID = 0x0008;  // members continue the one before

// Every block: a data size follows the block head (a file header's is its PACK_SIZE).
inline constexpr std::uint16_t BLOCK_HAS_DATA = 0x8000;

// Member header flags (ArchiveMember::flags).
inline constexpr std::uint16_t MEMBER_ENCRYPTED = 0x0004;
inline constexpr std::uint16_t MEMBER_SOLID = 0x0010;      // continues the member before it
inline constexpr std::uint16_t MEMBER_LARGE = 0x0100;      // sizes of 4 GB or more (never extracted)
inline constexpr std::uint16_t MEMBER_DIRECTORY = 0x00E0;  // all three dictionary bits: a folder

// METHOD of a member whose data is its bytes as they are; 0x31 to 0x35 are compressed.
inline constexpr std::uint8_t kMethodStored = 0x30;

// Longest member name kept or asked for, and longest password, in characters.
inline constexpr std::size_t kMaxMemberName = 259;
inline constexpr std::size_t kMaxArchivePassword = 254;
