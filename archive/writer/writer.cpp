// The archive layout of the writer (see writer.h): marker, main header,
// and per member a file header and its packed data, encrypted when there is a password.
// Each header carries the low 16 bits of the CRC-32 of its bytes after the CRC field, as RAR
// writes them. The compressor's model runs on through a solid archive; a compressed member
// continues it (and is marked solid) only when an earlier member has sent tables.
#include <cstring>
#include <new>

#include "archive/format/blocks.h"
#include "archive/format/cipher20.h"
#include "archive/format/crc32.h"
#include "archive/writer/encoder.h"
#include "base/byte_writer.h"

namespace {

// The dictionary bits of a member header: compressed members say 1024 KB, as far as the
// writer's matches may reach (stored ones leave the bits at 0).
constexpr std::uint16_t WINDOW_1024K = 0x0080;
constexpr std::uint8_t kWrittenVersion = 20;
constexpr std::size_t kMaxMemberBytes = 0x7FFFFFFF;

// Appends a header whose bytes after HEAD_CRC are body, with its CRC in front.
void put_header(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& body) {
  append_le16(out, crc32_of(body) & 0xFFFF);
  out.insert(out.end(), body.begin(), body.end());
}

std::vector<std::uint8_t> main_header_body(bool solid) {
  std::vector<std::uint8_t> body{kMainBlock};
  append_le16(body, solid ? ARCHIVE_SOLID : 0);
  append_le16(body, 13);
  append_le16(body, 0);
  append_le32(body, 0);
  return body;
}

std::vector<std::uint8_t> member_header_body(const WriterMember& member, std::uint16_t flags, std::size_t packed_size,
                                             std::uint8_t method) {
  const std::size_t name_size = std::strlen(member.name);
  std::vector<std::uint8_t> body{kFileBlock};
  append_le16(body, flags);
  append_le16(body, static_cast<std::uint32_t>(32 + name_size));
  append_le32(body, static_cast<std::uint32_t>(packed_size));
  append_le32(body, static_cast<std::uint32_t>(member.data.size()));
  body.push_back(member.hostOs);
  append_le32(body, crc32_of(member.data));
  append_le32(body, member.fileTime);
  body.push_back(kWrittenVersion);
  body.push_back(method);
  append_le16(body, static_cast<std::uint32_t>(name_size));
  append_le32(body, member.attributes);
  body.insert(body.end(), member.name, member.name + name_size);
  return body;
}

bool member_is_writable(const WriterMember& member) {
  if (member.name == nullptr) return false;
  const std::size_t name_size = std::strlen(member.name);
  if (name_size == 0 || name_size > kMaxMemberName || member.data.size() > kMaxMemberBytes) return false;
  return member.packing != MemberPacking::audio || (member.audioChannels >= 1 && member.audioChannels <= kMaxChannels);
}

bool options_are_usable(const WriterOptions& options) {
  if (options.blockSymbols == 0 || options.effort < 1) return false;
  return options.password == nullptr || std::strlen(options.password) <= kMaxArchivePassword;
}

// Packs one member and appends its header and data.
void write_member(std::vector<std::uint8_t>& out, EncoderModel& model, const WriterMember& member,
                  const WriterOptions& options, WriterStats& stats) {
  const bool encrypted = options.password != nullptr && options.password[0] != '\0';
  std::uint16_t flags = BLOCK_HAS_DATA | (encrypted ? MEMBER_ENCRYPTED : 0);
  const bool stored = member.packing == MemberPacking::stored;
  std::vector<std::uint8_t> packed;
  if (stored) {
    packed.assign(member.data.begin(), member.data.end());
  } else if (!member.data.empty()) {
    flags |= WINDOW_1024K;
    const bool continues = options.solid && model.hasTables;
    if (continues) flags |= MEMBER_SOLID;
    encode_member(model, member.data, member, options, continues, encrypted, packed, stats);
  }
  if (encrypted) {
    packed.resize((packed.size() + kCipherBlock - 1) / kCipherBlock * kCipherBlock, 0);
    CipherState cipher;
    crypt_set_keys(cipher, std::span(options.password, std::strlen(options.password)));
    crypt_encrypt_bytes(cipher, packed);
  }
  put_header(out, member_header_body(member, flags, packed.size(), stored ? kMethodStored : options.method));
  out.insert(out.end(), packed.begin(), packed.end());
}

}  // namespace

int archive_write(std::vector<std::uint8_t>& out, std::span<const WriterMember> members, const WriterOptions& options,
                  WriterStats* stats) {
  if (!options_are_usable(options)) return 0;
  for (const WriterMember& member : members) {
    if (!member_is_writable(member)) return 0;
  }
  WriterStats local_stats;
  try {
    out.assign(std::begin(kMarker), std::end(kMarker));
    put_header(out, main_header_body(options.solid));
    EncoderModel model;
    for (const WriterMember& member : members) write_member(out, model, member, options, stats ? *stats : local_stats);
  } catch (const std::bad_alloc&) {
    out.clear();
    return 0;
  }
  return 1;
}
