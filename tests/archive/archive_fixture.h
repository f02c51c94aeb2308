// Archives for the reader's tests: through the writer, or
// laid out by hand block by block (any field may lie), and the reader's calls wrapped so a test
// reads as its case. Tests only; single-threaded.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/archive.h"
#include "archive/format/crc32.h"
#include "archive/unpack/span_source.h"
#include "archive/writer/encoder.h"
#include "archive/writer.h"
#include "base/byte_writer.h"

using Bytes = std::vector<std::uint8_t>;

// >>reading

struct Extracted {
  bool ok = false;
  Bytes bytes;
  ArchiveFailure failure = ArchiveFailure::none;
};

inline Extracted extract(const Bytes& archive, const char* name, const char* password = nullptr) {
  MemoryArchive memory{archive.data(), static_cast<std::uint32_t>(archive.size()), 0};
  void* data = nullptr;
  int size = -1;
  Extracted result;
  result.ok = archive_extract_member(&data, &size, name, &memory, password) == 1;
  result.failure = archive_last_failure();
  if (result.ok) result.bytes.assign(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
  if (!result.ok && (data != nullptr || size != 0)) ADD_FAILURE() << "a failed extraction handed out bytes";
  std::free(data);
  return result;
}

// Every listed member, copied out of the reader's list.
struct Listed {
  std::string name;
  ArchiveMember fields;
};

inline std::vector<Listed> list(const Bytes& archive) {
  MemoryArchive memory{archive.data(), static_cast<std::uint32_t>(archive.size()), 0};
  ArchiveMember* first = nullptr;
  const int count = archive_list_members(&memory, &first);
  std::vector<Listed> members;
  for (ArchiveMember* m = first; m != nullptr; m = m->next) members.push_back({m->name, *m});
  archive_free_list(first);
  if (static_cast<std::size_t>(count) != members.size()) members.clear();
  return members;
}

// Every member through the streaming reader, read buffer_bytes at a time (or stepped over
// unread, where skip says so): its bytes and verdict; then, when the walk (or the opening)
// failed, one more named "<end>" with the walk's failure.
struct Streamed {
  std::string name;
  Bytes bytes;
  ArchiveFailure failure = ArchiveFailure::none;
  int volume = 0;
  int parts = 0;
  ArchiveEntry entry{};  // its pointers are not kept: name, utf8Name and comment are
  std::string utf8Name;
  std::string comment;
};

inline std::vector<Streamed> read_all(ArchiveSource source, const char* password = nullptr,
                                      std::size_t buffer_bytes = 4096,
                                      const std::vector<std::string>& skip = {}) {
  std::vector<Streamed> out;
  ArchiveReader* reader = archive_open(source, password);
  Bytes buffer(buffer_bytes);
  ArchiveEntry entry;
  while (archive_next_member(reader, &entry)) {
    Streamed member{entry.name, {}, ArchiveFailure::none, entry.volume, entry.parts, entry, entry.utf8Name,
                    entry.comment != nullptr ? std::string(entry.comment, entry.commentSize) : std::string()};
    if (std::find(skip.begin(), skip.end(), member.name) == skip.end()) {
      for (std::size_t got; (got = archive_read(reader, buffer)) > 0;) {
        member.bytes.insert(member.bytes.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
      }
      member.failure = archive_reader_failure(reader);
    }
    out.push_back(member);
  }
  if (archive_reader_failure(reader) != ArchiveFailure::none) {
    Streamed end;
    end.name = "<end>";
    end.failure = archive_reader_failure(reader);
    out.push_back(end);
  }
  archive_close(reader);
  return out;
}

// >>writing

struct Piece {
  std::string name;
  Bytes data;
  MemberPacking packing = MemberPacking::compressed;
  int channels = 1;
};

inline Bytes write_archive(const std::vector<Piece>& pieces, const WriterOptions& options = {},
                           WriterStats* stats = nullptr) {
  std::vector<WriterMember> members;
  for (const Piece& piece : pieces) {
    WriterMember member;
    member.name = piece.name.c_str();
    member.data = piece.data;
    member.packing = piece.packing;
    member.audioChannels = piece.channels;
    members.push_back(member);
  }
  Bytes out;
  if (!archive_write(out, members, options, stats)) out.clear();
  return out;
}

// >>laying out by hand

inline Bytes marker_and_main_header(std::uint16_t flags = 0) {
  Bytes out{0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
  append_le16(out, 0);
  out.push_back(0x73);
  append_le16(out, flags);
  append_le16(out, 13);
  append_le16(out, 0);
  append_le32(out, 0);
  return out;
}

// A file header and its data, every field settable; sizes default to what the data says.
struct RawMember {
  std::string name = "member";
  Bytes packed;                          // the data after the header
  std::optional<std::uint32_t> packSize;
  std::uint32_t unpSize = 0;
  std::uint32_t crc = 0;
  std::uint8_t version = 20;
  std::uint8_t method = 0x33;
  std::uint16_t flags = 0x8000;
  std::uint32_t highPack = 0, highUnp = 0;  // written when flags has MEMBER_LARGE
  Bytes afterName;                       // header bytes between the name and the data
  std::optional<std::uint16_t> headSize;
  std::optional<std::uint16_t> nameSize;
};

inline void append_member(Bytes& out, const RawMember& m) {
  Bytes head;
  append_le16(head, 0);
  head.push_back(0x74);
  append_le16(head, m.flags);
  const bool large = (m.flags & MEMBER_LARGE) != 0;
  const std::size_t natural = 32 + (large ? 8 : 0) + m.name.size() + m.afterName.size();
  append_le16(head, m.headSize.value_or(static_cast<std::uint16_t>(natural)));
  append_le32(head, m.packSize.value_or(static_cast<std::uint32_t>(m.packed.size())));
  append_le32(head, m.unpSize);
  head.push_back(3);
  append_le32(head, m.crc);
  append_le32(head, 0x5A210000);
  head.push_back(m.version);
  head.push_back(m.method);
  append_le16(head, m.nameSize.value_or(static_cast<std::uint16_t>(m.name.size())));
  append_le32(head, 0x20);
  if (large) {
    append_le32(head, m.highPack);
    append_le32(head, m.highUnp);
  }
  head.insert(head.end(), m.name.begin(), m.name.end());
  head.insert(head.end(), m.afterName.begin(), m.afterName.end());
  out.insert(out.end(), head.begin(), head.end());
  out.insert(out.end(), m.packed.begin(), m.packed.end());
}

// A block of another type: its head, body and (with flag 0x8000) data counted by ADD_SIZE.
inline void append_block(Bytes& out, std::uint8_t type, std::size_t body_bytes, std::size_t data_bytes) {
  const bool has_data = data_bytes > 0;
  append_le16(out, 0);
  out.push_back(type);
  append_le16(out, has_data ? 0x8000 : 0);
  append_le16(out, static_cast<std::uint32_t>(7 + (has_data ? 4 : 0) + body_bytes));
  if (has_data) append_le32(out, static_cast<std::uint32_t>(data_bytes));
  out.insert(out.end(), body_bytes + data_bytes, 0xEE);
}

inline Bytes raw_archive(const std::vector<RawMember>& members, std::uint16_t main_flags = 0) {
  Bytes out = marker_and_main_header(main_flags);
  for (const RawMember& m : members) append_member(out, m);
  return out;
}

// A stored member whose header tells the truth.
inline RawMember stored_member(const std::string& name, const std::string& text) {
  RawMember m;
  m.name = name;
  m.packed.assign(text.begin(), text.end());
  m.unpSize = static_cast<std::uint32_t>(text.size());
  m.crc = crc32_of(m.packed);
  m.method = kMethodStored;
  return m;
}

// The members of an archive our writer made, as raw members (their packed data and fields), to
// lay out again by hand. Only archives without comments or extras.
inline std::vector<RawMember> written_members(const Bytes& archive) {
  std::vector<RawMember> raw;
  std::size_t at = 20;
  for (const auto& member : list(archive)) {
    RawMember m;
    m.name = member.name;
    m.flags = member.fields.flags;
    m.unpSize = member.fields.unpackedSize;
    m.crc = member.fields.fileCrc;
    m.version = member.fields.unpackVersion;
    m.method = member.fields.method;
    at += 32 + member.name.size();
    m.packed.assign(archive.begin() + static_cast<std::ptrdiff_t>(at),
                    archive.begin() + static_cast<std::ptrdiff_t>(at + member.fields.packedSize));
    at += member.fields.packedSize;
    raw.push_back(m);
  }
  return raw;
}

// >>crafted packed data

// Packed data written symbol by symbol with tables of chosen code lengths.
class CraftedStream {
 public:
  CraftedStream() = default;
  CraftedStream(const CraftedStream&) = delete;
  void lz_tables(const std::map<int, int>& main, const std::map<int, int>& distance = {}) {
    std::vector<std::uint8_t> lengths(kLzTableSize, 0);
    for (auto [symbol, length] : main) lengths[symbol] = static_cast<std::uint8_t>(length);
    for (auto [slot, length] : distance) lengths[kMainSymbols + slot] = static_cast<std::uint8_t>(length);
    write_tables(out, model, lengths, false, 0);
  }
  void audio_table(const std::map<int, int>& lengths_of) {
    std::vector<std::uint8_t> lengths(kAudioSymbols, 0);
    for (auto [symbol, length] : lengths_of) lengths[symbol] = static_cast<std::uint8_t>(length);
    write_tables(out, model, lengths, true, 1);
  }
  void symbol(int s) { model.main.put(out, static_cast<unsigned>(s)); }
  void distance(int slot) { model.distance.put(out, static_cast<unsigned>(slot)); }
  void bits(std::uint32_t value, unsigned count) { out.put(value, count); }
  Bytes finish() {
    out.align();
    return bytes;
  }

 private:
  Bytes bytes;
  BitOutput out{bytes};
  EncoderModel model;
};

// A compressed member "crafted" of packed bytes whose header expects these unpacked bytes.
inline RawMember compressed(const Bytes& packed, const Bytes& expected) {
  RawMember m;
  m.name = "crafted";
  m.packed = packed;
  m.unpSize = static_cast<std::uint32_t>(expected.size());
  m.crc = crc32_of(expected);
  return m;
}
inline RawMember compressed(const Bytes& packed, const std::string& expected) {
  return compressed(packed, Bytes(expected.begin(), expected.end()));
}

template <typename Expected>
Extracted extract_crafted(const Bytes& packed, const Expected& expected) {
  return extract(raw_archive({compressed(packed, expected)}), "crafted");
}

// >>data

inline Bytes random_bytes(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  Bytes out(count);
  for (auto& b : out) b = static_cast<std::uint8_t>(random());
  return out;
}

// Text of a small vocabulary: compresses well, with matches of many lengths and distances.
inline Bytes word_text(std::size_t count, unsigned seed) {
  static const char* const kWords[] = {"the ", "archive ", "window ", "table ", "of ", "and ", "distance ",
                                       "cache ", "puzzle ", "\n", "music, ", "sudoku. ", "tracker "};
  std::mt19937 random(seed);
  Bytes out;
  while (out.size() < count) {
    const char* word = kWords[random() % std::size(kWords)];
    out.insert(out.end(), word, word + std::strlen(word));
  }
  out.resize(count);
  return out;
}

inline Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }
