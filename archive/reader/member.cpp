// Reading the current member (see archive.h and reader.h): its checks, its
// data across parts, the stored copy, the decoders' pieces and the CRC verdict.
//
// Trust model: before a member's data is touched its header must make sense: unpack version
// 13 to 20, a dictionary its scheme has, a password for encrypted data, its first part inside its volume, all its parts
// found, and an unpacked size its packed data could give (a stored member no more than its
// packed size, a compressed one no more than kMaxExpansion bytes per packed byte). Its bytes
// are handed out as they are decoded, into the caller's buffer only; the verdict on them comes
// when the last one is out. A solid member continues its chain only when the chain holds. The
// buffers are the decoder's window, the bit input and a cipher block: nothing grows with size.
#include <algorithm>
#include <cstring>

#include "archive/format/codes20.h"
#include "archive/format/crc32.h"
#include "archive/reader/reader.h"

namespace {

constexpr std::uint8_t kFirstVersion = 13;
constexpr std::uint8_t kLastVersion = 20;
constexpr std::uint8_t kVersion20 = 20;
constexpr std::uint64_t kMaxExpansion = 8 * kMaxMatch;  // one 1-bit symbol, a longest match

// The dictionary bits: 64 KB << n for n = 0 to 6 (7 marks a folder). The 2.0 scheme's window
// is 1 MB (n = 4); 1.5 members need no more than 64 KB whatever they say.
constexpr unsigned kLargestDictionary20 = 4;

bool is_compressed(const MemberHeader& m) { return m.method != kMethodStored && m.unpackedSize > 0; }
unsigned dictionary_of(const MemberHeader& m) { return (m.flags >> 5) & 7; }

void break_chains(ArchiveReader& r, ArchiveFailure why) {
  if (r.chain20.broken == ArchiveFailure::none) r.chain20.broken = why;
}

// The member's bytes are all out: its CRC decides.
void give_verdict(ArchiveReader& r) {
  r.phase = MemberPhase::finished;
  if (~r.crc != r.parts.fileCrc) fail(r, ArchiveFailure::crc_mismatch);
}

// Where the 2.0 decoder starts the member: it continues the chain, or starts afresh.
bool begin_unpack20(ArchiveReader& r) {
  const bool continues = (r.archiveFlags & ARCHIVE_SOLID) && (r.header.flags & MEMBER_SOLID);
  if (continues && !r.chain20.started) return fail(r, ArchiveFailure::corrupt_data);  // nothing to continue
  if (continues && r.chain20.broken != ArchiveFailure::none) return fail(r, r.chain20.broken);
  if (!r.unpack20Ready && !(r.unpack20Ready = r.unpack20.prepare())) return fail(r, ArchiveFailure::out_of_memory);
  r.unpack20.begin_member(continues, r.header.unpackedSize);
  r.chain20 = {true, ArchiveFailure::none};
  return true;
}

// The decoder's next piece; false (failure recorded) when there is none: the member's last
// piece came with its last byte, so an empty one means the data could not be decoded.
bool next_piece(ArchiveReader& r) {
  r.piece = r.unpack20.decode_piece(*r.bits);
  r.pieceOffset = 0;
  if (!r.piece.empty()) return true;
  r.phase = MemberPhase::finished;
  r.chain20.broken = ArchiveFailure::corrupt_data;
  // A volume that went missing under the data is the better reason.
  if (r.failure == ArchiveFailure::none) fail(r, ArchiveFailure::corrupt_data);
  return false;
}

// Copies what the current piece still holds into out; the count.
std::size_t copy_from_piece(ArchiveReader& r, std::span<std::uint8_t> out) {
  std::size_t copied = 0;
  std::size_t offset = r.pieceOffset;  // into the part being copied from
  for (const auto part : {r.piece.first, r.piece.second}) {
    if (offset >= part.size()) {
      offset -= part.size();
      continue;
    }
    const std::size_t count = std::min(part.size() - offset, out.size() - copied);
    std::memcpy(out.data() + copied, part.data() + offset, count);
    copied += count;
    offset = 0;
  }
  r.pieceOffset += copied;
  return copied;
}

std::size_t read_compressed(ArchiveReader& r, std::span<std::uint8_t> out) {
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), r.header.unpackedSize - r.handedOut));
  std::size_t copied = 0;
  while (copied < wanted) {
    if (r.pieceOffset == r.piece.size() && !next_piece(r)) break;
    copied += copy_from_piece(r, out.subspan(copied));
  }
  return copied;
}

std::size_t read_stored(ArchiveReader& r, std::span<std::uint8_t> out) {
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), r.header.unpackedSize - r.handedOut));
  const std::size_t got = r.data.read(out.first(wanted));
  if (got < wanted) {
    r.phase = MemberPhase::finished;
    if (r.failure == ArchiveFailure::none) fail(r, ArchiveFailure::truncated);
  }
  return got;
}

}  // namespace

// >>checks

ArchiveFailure check_member(const ArchiveReader& r) {
  const MemberHeader& m = r.header;
  const bool encrypted = (m.flags & MEMBER_ENCRYPTED) != 0;
  if (r.openFlags & ARCHIVE_HEADERS_ONLY) return ArchiveFailure::bad_argument;
  if (m.flags & MEMBER_SPLIT_BEFORE) return ArchiveFailure::earlier_volume;
  if (m.unpackVersion < kFirstVersion || m.unpackVersion > kLastVersion) return ArchiveFailure::unsupported_format;
  if (m.unpackVersion < kVersion20 && (encrypted || is_compressed(m))) return ArchiveFailure::unsupported_format;
  if (m.unpackVersion == kVersion20 && is_compressed(m) && dictionary_of(m) > kLargestDictionary20) {
    return ArchiveFailure::unsupported_format;  // a window the 2.0 scheme does not have
  }
  if (encrypted && r.passwordLength == 0) return ArchiveFailure::password_needed;
  if (r.parts.failure != ArchiveFailure::none) return r.parts.failure;
  if (m.dataStart > r.input.size() || m.packedSize > r.input.size() - m.dataStart) return ArchiveFailure::truncated;
  const std::uint64_t packed = r.parts.packedSize;
  if (m.method == kMethodStored ? m.unpackedSize > packed
                                : packed <= ~std::uint64_t{0} / kMaxExpansion && m.unpackedSize > packed * kMaxExpansion) {
    return ArchiveFailure::too_large;
  }
  return ArchiveFailure::none;
}

bool start_member(ArchiveReader& r) {
  r.failure = ArchiveFailure::none;
  r.message.clear();
  r.phase = MemberPhase::finished;
  if (const ArchiveFailure why = check_member(r); why != ArchiveFailure::none) {
    if (is_compressed(r.header)) break_chains(r, why);
    return fail(r, why, why == r.parts.failure ? r.parts.failedVolume : std::string{});
  }
  r.crc = 0xFFFFFFFFu;
  r.handedOut = 0;
  r.piece = {};
  r.pieceOffset = 0;
  r.partVolume = r.volume;
  r.compressed = is_compressed(r.header);
  CipherState* cipher = nullptr;
  if (r.header.flags & MEMBER_ENCRYPTED) {
    crypt_set_keys(r.cipher20, std::span<const char>(r.password, r.passwordLength));
    cipher = &r.cipher20;
  }
  if (!r.input.seek(r.header.dataStart)) return fail(r, ArchiveFailure::truncated);
  r.data.begin(r, cipher);
  if (r.compressed) {
    if (r.bits == nullptr && (r.bits = allocate_record<BitInput>(r.bitsBlock)) == nullptr) {
      return fail(r, ArchiveFailure::out_of_memory);
    }
    if (!begin_unpack20(r)) {
      break_chains(r, r.failure);
      return false;
    }
    r.bits->start(r.data);
  }
  r.phase = MemberPhase::reading;
  if (r.header.unpackedSize == 0) give_verdict(r);
  return true;
}

// >>reading

std::size_t archive_read(ArchiveReader* reader, std::span<std::uint8_t> buffer) {
  if (reader == nullptr) return 0;
  ArchiveReader& r = *reader;
  if (r.phase == MemberPhase::stepped && !start_member(r)) return 0;
  if (r.phase != MemberPhase::reading || buffer.empty()) return 0;
  const std::size_t got = r.compressed ? read_compressed(r, buffer) : read_stored(r, buffer);
  r.crc = crc32_add_bytes(r.crc, buffer.first(got));
  r.handedOut += got;
  if (r.phase == MemberPhase::reading && r.handedOut == r.header.unpackedSize) give_verdict(r);
  return got;
}

void drain_member(ArchiveReader& r) {
  const ArchiveFailure kept = r.failure;
  const std::string kept_message = r.message;
  if (r.phase == MemberPhase::stepped) start_member(r);
  r.handedOut += r.piece.size() - r.pieceOffset;  // what the caller left of the current piece
  while (r.phase == MemberPhase::reading && r.compressed && r.handedOut < r.header.unpackedSize && next_piece(r)) {
    r.handedOut += r.piece.size();
  }
  r.phase = MemberPhase::finished;
  r.failure = kept;
  r.message = kept_message;
}

// >>member data

void MemberData::begin(ArchiveReader& reader, CipherState* cipher) {
  owner = &reader;
  cipher20 = cipher;
  partLeft = reader.header.packedSize;
  morePartsAfter = (reader.header.flags & MEMBER_SPLIT_AFTER) != 0;
  carryFrom = carryTo = 0;
}

std::size_t MemberData::read_raw(std::span<std::uint8_t> out) {
  std::size_t got = 0;
  while (got < out.size()) {
    if (partLeft == 0 && (!morePartsAfter || !next_part(*owner, partLeft, morePartsAfter))) break;
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(out.size() - got, partLeft));
    const std::size_t read = owner->input.read(out.subspan(got, wanted));
    got += read;
    partLeft -= read;
    if (read < wanted) {  // the volume ends inside the member's data
      partLeft = 0;
      morePartsAfter = false;
      break;
    }
  }
  return got;
}

std::size_t MemberData::read(std::span<std::uint8_t> out) {
  const std::size_t carried = std::min(carryTo - carryFrom, out.size());
  std::memcpy(out.data(), carry + carryFrom, carried);
  carryFrom += carried;
  const std::span<std::uint8_t> rest = out.subspan(carried);
  if (cipher20 == nullptr) return carried + read_raw(rest);
  const std::size_t whole = rest.size() & ~(kCipherBlock - 1);
  const std::size_t got = read_raw(rest.first(whole));
  crypt_decrypt_bytes(*cipher20, rest.first(got));
  if (got < whole || whole == rest.size()) return carried + got;
  // A part of a block: decrypt the whole block, keep the rest of it for the next read.
  carryTo = read_raw(carry);
  crypt_decrypt_bytes(*cipher20, std::span(carry, carryTo));
  carryFrom = std::min(rest.size() - whole, carryTo);
  std::memcpy(rest.data() + whole, carry, carryFrom);
  return carried + got + carryFrom;
}
