// Reading the current member (see archive.h and reader.h): its checks, its
// data across parts, the stored copy, the decoders' pieces and the CRC verdict.
//
// Members of unpack version 13 to 15 go to the 1.5 generation's decoder and cipher, those of 20
// to the 2.0 ones. Each generation has its own solid chain: a 1.5 member continues the 1.5
// decoder's state when the archive is solid and one was decoded before (its own solid flag
// means nothing), a 2.0 member continues the 2.0 state when its flag says so; a member of the
// other generation in between leaves a chain as it was.
//
// Trust model: before a member's data is touched its header must make sense: unpack version
// 13 to 20, a dictionary its scheme has, a password for encrypted data, its first part inside
// its volume, all its parts found, and an unpacked size its packed data could give (a stored
// member no more than its packed size, a compressed one no more than the longest token per
// packed bit). Its bytes are handed out as they are decoded, into the caller's buffer only;
// the verdict on them comes when the last one is out. A solid member continues its chain only
// when the chain holds. The buffers are the decoders' windows, the bit input and a cipher
// block: nothing grows with the member's size.
#include <algorithm>
#include <cstring>

#include "archive/format/codes20.h"
#include "archive/format/crc32.h"
#include "archive/reader/reader.h"

namespace {

constexpr std::uint8_t kFirstVersion = 13;
constexpr std::uint8_t kLastVersion = 20;
constexpr std::uint8_t kVersion20 = 20;
// The most bytes a packed byte can give: eight 1-bit symbols, each a longest match (the 2.0
// scheme's 260 bytes, the 1.5 scheme's 267).
constexpr std::uint64_t kMaxExpansion20 = 8 * kMaxMatch;
constexpr std::uint64_t kMaxExpansion15 = 8 * 267;

// The dictionary bits: 64 KB << n for n = 0 to 6 (7 marks a folder). The 2.0 scheme's window
// is 1 MB (n = 4); 1.5 members need no more than 64 KB whatever they say.
constexpr unsigned kLargestDictionary20 = 4;

bool is_compressed(const MemberHeader& m) { return m.method != kMethodStored && m.unpackedSize > 0; }
unsigned dictionary_of(const MemberHeader& m) { return (m.flags >> 5) & 7; }

bool is_older(const MemberHeader& m) { return m.unpackVersion < kVersion20; }

// A member of the chain could not be decoded: the members that continue it cannot be either.
// A member of neither generation breaks both.
void break_chains(ArchiveReader& r, ArchiveFailure why) {
  const bool known = r.header.unpackVersion >= kFirstVersion && r.header.unpackVersion <= kLastVersion;
  for (SolidChain* chain : {&r.chain15, &r.chain20}) {
    const bool its_own = !known || (chain == &r.chain15) == is_older(r.header);
    if (its_own && chain->broken == ArchiveFailure::none) chain->broken = why;
  }
}

// The member's bytes are all out: its CRC decides.
void give_verdict(ArchiveReader& r) {
  r.phase = MemberPhase::finished;
  if (~r.crc != r.parts.fileCrc) fail(r, ArchiveFailure::crc_mismatch);
}

// Where the member's decoder starts it: it continues its generation's chain, or starts afresh.
bool begin_decoder(ArchiveReader& r) {
  const bool solid = (r.archiveFlags & ARCHIVE_SOLID) != 0;
  SolidChain& chain = r.older ? r.chain15 : r.chain20;
  const bool continues = r.older ? solid && chain.started : solid && (r.header.flags & MEMBER_SOLID);
  if (continues && !chain.started) return fail(r, ArchiveFailure::corrupt_data);  // nothing to continue
  if (continues && chain.broken != ArchiveFailure::none) return fail(r, chain.broken);
  const bool ready = r.older ? (r.unpack15Ready = r.unpack15Ready || r.unpack15.prepare())
                             : (r.unpack20Ready = r.unpack20Ready || r.unpack20.prepare());
  if (!ready) return fail(r, ArchiveFailure::out_of_memory);
  if (r.older) {
    r.unpack15.begin_member(continues, r.header.unpackedSize);
  } else {
    r.unpack20.begin_member(continues, r.header.unpackedSize);
  }
  chain = {true, ArchiveFailure::none};
  return true;
}

// The decoder's next piece; false (failure recorded) when there is none: the member's last
// piece came with its last byte, so an empty one means the data could not be decoded.
bool next_piece(ArchiveReader& r) {
  r.piece = r.older ? r.unpack15.decode_piece(*r.bits) : r.unpack20.decode_piece(*r.bits);
  r.pieceOffset = 0;
  if (!r.piece.empty()) return true;
  r.phase = MemberPhase::finished;
  (r.older ? r.chain15 : r.chain20).broken = ArchiveFailure::corrupt_data;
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
  if (m.unpackVersion == kVersion20 && is_compressed(m) && dictionary_of(m) > kLargestDictionary20) {
    return ArchiveFailure::unsupported_format;  // a window the 2.0 scheme does not have
  }
  if (encrypted && r.passwordLength == 0) return ArchiveFailure::password_needed;
  if (r.parts.failure != ArchiveFailure::none) return r.parts.failure;
  if (m.dataStart > r.input.size() || m.packedSize > r.input.size() - m.dataStart) return ArchiveFailure::truncated;
  const std::uint64_t packed = r.parts.packedSize;
  const std::uint64_t expansion = is_older(m) ? kMaxExpansion15 : kMaxExpansion20;
  if (m.method == kMethodStored ? m.unpackedSize > packed
                                : packed <= ~std::uint64_t{0} / expansion && m.unpackedSize > packed * expansion) {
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
  r.older = is_older(r.header);
  const std::span<const char> password(r.password, r.passwordLength);
  CipherState* cipher = nullptr;
  Cipher15State* older_cipher = nullptr;
  if ((r.header.flags & MEMBER_ENCRYPTED) && r.older) {
    crypt15_set_keys(r.cipher15, password);
    older_cipher = &r.cipher15;
  } else if (r.header.flags & MEMBER_ENCRYPTED) {
    crypt_set_keys(r.cipher20, password);
    cipher = &r.cipher20;
  }
  if (!r.input.seek(r.header.dataStart)) return fail(r, ArchiveFailure::truncated);
  r.data.begin(r, cipher, older_cipher);
  if (r.compressed) {
    if (r.bits == nullptr && (r.bits = allocate_record<BitInput>(r.bitsBlock)) == nullptr) {
      return fail(r, ArchiveFailure::out_of_memory);
    }
    if (!begin_decoder(r)) {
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

void MemberData::begin(ArchiveReader& reader, CipherState* cipher, Cipher15State* older_cipher) {
  owner = &reader;
  cipher20 = cipher;
  cipher15 = older_cipher;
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
  if (cipher20 == nullptr) {
    const std::size_t got = read_raw(rest);
    if (cipher15 != nullptr) crypt15_bytes(*cipher15, rest.first(got));
    return carried + got;
  }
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
