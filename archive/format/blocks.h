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
inline constexpr std::uint8_t kCommentBlock = 0x75;
inline constexpr std::uint8_t kEndBlock = 0x7B;  // later archivers end each volume with one

// Main header flags.
inline constexpr std::uint16_t ARCHIVE_VOLUME = 0x0001;        // one volume of a set
inline constexpr std::uint16_t ARCHIVE_COMMENT = 0x0002;       // a comment block inside the main header
inline constexpr std::uint16_t ARCHIVE_SOLID = 0x0008;         // members continue the one before
inline constexpr std::uint16_t ARCHIVE_NEW_NAMING = 0x0010;    // volumes named NAME.partN.rar
inline constexpr std::uint16_t ARCHIVE_FIRST_VOLUME = 0x0100;  // set by later archivers only

// End block flags.
inline constexpr std::uint16_t END_NEXT_VOLUME = 0x0001;  // another volume follows

// Every block: a data size follows the block head (a file header's is its PACK_SIZE).
inline constexpr std::uint16_t BLOCK_HAS_DATA = 0x8000;

// Member header flags (ArchiveMember::flags).
inline constexpr std::uint16_t MEMBER_SPLIT_BEFORE = 0x0001;  // its data began in the volume before
inline constexpr std::uint16_t MEMBER_SPLIT_AFTER = 0x0002;   // its data goes on in the next volume
inline constexpr std::uint16_t MEMBER_ENCRYPTED = 0x0004;
inline constexpr std::uint16_t MEMBER_COMMENT = 0x0008;       // a comment between its name and its data
inline constexpr std::uint16_t MEMBER_SOLID = 0x0010;         // continues the member before it (2.0)
inline constexpr std::uint16_t MEMBER_LARGE = 0x0100;         // sizes of 4 GB or more (never extracted)
inline constexpr std::uint16_t MEMBER_UNICODE_NAME = 0x0200;  // the name field also holds a Unicode form
inline constexpr std::uint16_t MEMBER_DIRECTORY = 0x00E0;     // all three dictionary bits: a folder

// METHOD of a member whose data is its bytes as they are; 0x31 to 0x35 are compressed.
inline constexpr std::uint8_t kMethodStored = 0x30;

// Longest member name kept or asked for, and longest password, in characters.
inline constexpr std::size_t kMaxMemberName = 259;
inline constexpr std::size_t kMaxArchivePassword = 254;
