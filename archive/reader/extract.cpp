// Extracting one member into memory (see archive.h).
//
// The members are walked in order. In a solid archive every compressed member before the
// wanted one is decoded too (only into the window); stored and empty members there are passed
// over unread, as they never enter the window (and there is no output to copy them to).
// Before a member's data is touched its header must make sense: unpack version 13 to 20
// (encryption only from 20 on), sizes below 2 GB, data inside the archive, and an unpacked
// size its packed data could give (a stored member no more than its packed size, a compressed
// one no more than kMaxExpansion bytes per packed byte). The output block grows with the bytes
// really decoded, so a hostile size is never allocated up front. The block goes to the caller
// only when the CRC has matched.
// Runs on the caller's thread; the window and buffers live for the one call.
#include <algorithm>
#include <cstring>

#include "archive/format/crc32.h"
#include "archive/reader/internal.h"
#include "archive/unpack20/unpack20.h"

namespace {

constexpr std::uint8_t kFirstVersion = 13;
constexpr std::uint8_t kLastVersion = 20;
constexpr std::uint8_t kCipherVersion = 20;
constexpr std::uint64_t kMaxMemberSize = 0x7FFFFFFF;           // sizes are int for the caller
constexpr std::uint64_t kMaxExpansion = 8 * kMaxMatch;        // one 1-bit symbol, a longest match
constexpr std::size_t kFirstOutputGuess = std::size_t{1} << 20;
constexpr std::size_t kStoredChunk = 0x4000;                   // a multiple of the cipher block

struct Extraction {
  ArchiveInput input;
  bool solidArchive = false;
  const char* password = nullptr;  // null for none
  CipherState cipher;
  Unpacker unpacker;
  bool unpackerReady = false;
  bool decodedBefore = false;      // a compressed member has been decoded in this call
  MemberOutput output;
};

// Members packed by archivers before 2.0 are decoded with the 2.0 scheme like the rest, but
// those compressed with the older (1.5) scheme come out wrong: their failure is reported as an
// unsupported format rather than as damage.
bool older_scheme(const MemberHeader& member) {
  return member.unpackVersion < kCipherVersion && member.method != kMethodStored;
}

// Why the member cannot be processed, or none.
ArchiveFailure check_member(const Extraction& x, const MemberHeader& member) {
  const bool encrypted = (member.flags & MEMBER_ENCRYPTED) != 0;
  if (member.unpackVersion < kFirstVersion || member.unpackVersion > kLastVersion) {
    return ArchiveFailure::unsupported_format;
  }
  if (encrypted && member.unpackVersion < kCipherVersion) return ArchiveFailure::unsupported_format;
  if (encrypted && x.password == nullptr) return ArchiveFailure::password_needed;
  if (member.unpackedSize > kMaxMemberSize || member.packedSize > kMaxMemberSize) return ArchiveFailure::too_large;
  if (member.dataStart > x.input.size() || member.packedSize > x.input.size() - member.dataStart) {
    return ArchiveFailure::truncated;
  }
  const std::uint64_t most = member.method == kMethodStored ? member.packedSize : member.packedSize * kMaxExpansion;
  if (member.unpackedSize > most) return ArchiveFailure::too_large;
  return ArchiveFailure::none;
}

// The stored member's bytes, decrypted a chunk at a time, the first UNP_SIZE of them kept.
bool copy_stored(Extraction& x, PackedData& packed, std::uint32_t size) {
  if (!x.output.begin(size, size)) return fail(ArchiveFailure::out_of_memory);
  std::uint8_t chunk[kStoredChunk];
  while (x.output.size() < size) {
    const std::size_t got = packed.read(chunk);
    if (got == 0) return fail(ArchiveFailure::truncated);
    x.output.append(chunk, std::min<std::size_t>(got, size - x.output.size()));
  }
  return true;
}

bool decode_member(Extraction& x, PackedData& packed, const MemberHeader& member, bool wanted) {
  const bool continues = x.solidArchive && (member.flags & MEMBER_SOLID) != 0;
  if (continues && !x.decodedBefore) return fail(ArchiveFailure::corrupt_data);  // nothing to continue
  if (!x.unpackerReady) {
    x.unpackerReady = x.unpacker.prepare();
    if (!x.unpackerReady) return fail(ArchiveFailure::out_of_memory);
  }
  const auto size = static_cast<std::uint32_t>(member.unpackedSize);
  if (wanted && !x.output.begin(size, std::max<std::size_t>(kFirstOutputGuess, 8 * member.packedSize))) {
    return fail(ArchiveFailure::out_of_memory);
  }
  x.decodedBefore = true;
  if (!x.unpacker.unpack(packed, member.packedSize, continues, size, wanted ? &x.output : nullptr)) {
    return fail(older_scheme(member) ? ArchiveFailure::unsupported_format : ArchiveFailure::corrupt_data);
  }
  return true;
}

// Decrypts and decodes (or copies) one member; the wanted one ends up in x.output. Stored and
// empty members before the wanted one never enter the window: they are passed over unchecked.
bool process_member(Extraction& x, const MemberHeader& member, bool wanted) {
  const bool stored = member.method == kMethodStored;
  if (!wanted && (stored || member.unpackedSize == 0)) return true;
  if (const ArchiveFailure failure = check_member(x, member); failure != ArchiveFailure::none) return fail(failure);
  if (member.unpackedSize == 0) {
    if (!x.output.begin(0, 0)) return fail(ArchiveFailure::out_of_memory);
    return true;
  }
  CipherState* cipher = nullptr;
  if (member.flags & MEMBER_ENCRYPTED) {
    crypt_set_keys(x.cipher, std::span(x.password, std::strlen(x.password)));
    cipher = &x.cipher;
  }
  PackedData packed{x.input, member.packedSize, cipher};
  if (stored) return copy_stored(x, packed, static_cast<std::uint32_t>(member.unpackedSize));
  return decode_member(x, packed, member, wanted);
}

bool crc_matches(Extraction& x, const MemberHeader& member) {
  const std::span<const std::uint8_t> bytes{x.output.block().data(), x.output.size()};
  if (bytes.size() == member.unpackedSize && crc32_of(bytes) == member.fileCrc) return true;
  return fail(older_scheme(member) ? ArchiveFailure::unsupported_format : ArchiveFailure::crc_mismatch);
}

// Walks the members up to the wanted one; true with its bytes in x.output.
bool find_and_extract(Extraction& x, const char* name) {
  MemberHeader member;
  while (read_next_member(x.input, member)) {
    const bool wanted = archive_names_match(member.name, name) != 0;
    if (x.solidArchive || wanted) {
      if (!process_member(x, member, wanted)) return false;
    }
    if (wanted) return crc_matches(x, member);
    if (!x.input.seek(member.nextBlock)) break;
  }
  return fail(ArchiveFailure::member_not_found);
}

}  // namespace

int archive_extract_member(void** data, int* size, const char* name, ArchiveSource source, const char* password) {
  archive_state.lastFailure = ArchiveFailure::none;
  if (data == nullptr || size == nullptr) return fail(ArchiveFailure::bad_argument);
  *data = nullptr;
  *size = 0;
  if (name == nullptr || std::strlen(name) > kMaxMemberName) return fail(ArchiveFailure::bad_argument);
  if (password != nullptr && std::strlen(password) > kMaxArchivePassword) return fail(ArchiveFailure::bad_argument);
  Extraction x;
  x.password = (password != nullptr && password[0] != '\0') ? password : nullptr;
  std::uint16_t archive_flags = 0;
  if (!x.input.open(source) || !read_archive_start(x.input, &archive_flags)) return 0;
  x.solidArchive = (archive_flags & ARCHIVE_SOLID) != 0;
  if (!find_and_extract(x, name)) return 0;
  *size = static_cast<int>(x.output.size());
  *data = x.output.block().release();
  return 1;
}
