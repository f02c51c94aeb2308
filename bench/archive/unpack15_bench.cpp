// The 1.5-generation decoder's speed on the real members of the corpus
// (there is no 1.5 writer): each benchmark decodes its members from memory, from a fresh state,
// again and again, through Unpacker15 and BitInput alone (no headers, no CRC). Bytes per
// second count the decoded bytes. "Lz" is the goal's case (at least 100 MB/s): a program and a
// text, mostly matches. "Literals" (a JPEG) and "RawMode" (a WAV, decoded mostly in raw mode)
// show the per-literal cost. Skips without the corpus.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/unpack/span_source.h"
#include "archive/unpack15/unpack15.h"
#include "support/corpus.h"

namespace {

struct PackedMember {
  std::vector<std::uint8_t> packed;
  std::uint64_t size = 0;
};

// The packed data of the named members of a corpus archive (not solid, not encrypted): the
// bytes from each member's data start, as the streaming reader's headers find it.
std::vector<PackedMember> corpus_members(const char* archive, std::initializer_list<const char*> names) {
  const auto bytes = read_file_bytes(std::filesystem::path(QUORRBAL_CORPUS_DIR) / "rar/v13-20" / archive);
  std::vector<PackedMember> members;
  std::size_t at = 0;  // the member's data follows its header; headers are found by walking
  ArchiveReader* reader = archive_open(std::span<const std::uint8_t>(bytes), nullptr, ARCHIVE_HEADERS_ONLY);
  ArchiveEntry entry;
  while (archive_next_member(reader, &entry)) {
    for (const char* name : names) {
      if (std::string(entry.name) != name) continue;
      const auto start = std::search(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(), entry.name,
                                     entry.name + std::strlen(entry.name));
      const auto from = start + static_cast<std::ptrdiff_t>(std::strlen(entry.name));
      if (from + static_cast<std::ptrdiff_t>(entry.packedSize) > bytes.end()) continue;
      members.push_back({{from, from + static_cast<std::ptrdiff_t>(entry.packedSize)}, entry.unpackedSize});
      at = static_cast<std::size_t>(from - bytes.begin());
    }
  }
  archive_close(reader);
  return members;
}

void decode(benchmark::State& state, const std::vector<PackedMember>& members, std::size_t expected) {
  if (members.size() != expected) {
    state.SkipWithError("the members are not in the corpus");
    return;
  }
  Unpacker15 unpacker;
  HeapBlock input_block;
  BitInput* input = allocate_record<BitInput>(input_block);
  if (input == nullptr || !unpacker.prepare()) std::abort();
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    for (const PackedMember& member : members) {
      SpanSource data{member.packed};
      input->start(data);
      unpacker.begin_member(false, member.size);
      for (WindowPiece piece = unpacker.decode_piece(*input); !piece.empty(); piece = unpacker.decode_piece(*input)) {
        benchmark::DoNotOptimize(piece.first.data());
      }
      if (unpacker.corrupt()) {
        state.SkipWithError("a member failed to decode");
        return;
      }
      bytes += member.size;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_Unpack15Lz(benchmark::State& state) {
  static const auto members = corpus_members("sharpcompress__Rar15.rar", {"EXE\\TEST.EXE", "TECT.TXT"});
  decode(state, members, 2);
}
BENCHMARK(BM_Unpack15Lz)->Unit(benchmark::kMicrosecond);

void BM_Unpack15Literals(benchmark::State& state) {
  static const auto members = corpus_members("sharpcompress__Rar15.rar", {"JPG\\TEST.JPG"});
  decode(state, members, 1);
}
BENCHMARK(BM_Unpack15Literals)->Unit(benchmark::kMicrosecond);

void BM_Unpack15RawMode(benchmark::State& state) {
  static const auto members =
      corpus_members("junrar__BoatModernEnglish-regular-unpack15-win.rar", {"BoatModernEnglish.wav"});
  decode(state, members, 1);
}
BENCHMARK(BM_Unpack15RawMode)->Unit(benchmark::kMicrosecond);

}  // namespace
