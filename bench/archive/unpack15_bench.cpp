// The 1.5-generation decoder's speed on the real members of the corpus
// (there is no 1.5 writer): each benchmark decodes its members from memory, from a fresh state,
// again and again, through Unpacker15 and BitInput alone (no headers, no CRC). Bytes per
// second count the decoded bytes. "Lz" is the goal's case (at least 100 MB/s): a program and a
// text, mostly matches. "Literals" (a JPEG) and "RawMode" (a WAV, decoded mostly in raw mode)
// show the per-literal cost. Skips without the corpus.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "archive/bit_input.h"
#include "archive/internal.h"
#include "archive/unpack15/unpack15.h"
#include "support/corpus.h"

namespace {

struct PackedMember {
  std::vector<std::uint8_t> packed;
  std::uint64_t size = 0;
};

// The packed data of the named members of a corpus archive (not solid, not encrypted).
std::vector<PackedMember> corpus_members(const char* archive, std::initializer_list<const char*> names) {
  const auto bytes = read_file_bytes(std::filesystem::path(QUORRBAL_CORPUS_DIR) / "rar/v13-20" / archive);
  std::vector<PackedMember> members;
  MemoryArchive memory{bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0};
  ArchiveInput input;
  std::uint16_t flags = 0;
  if (bytes.empty() || !input.open(&memory) || !read_archive_start(input, &flags)) return members;
  MemberHeader header;
  while (read_next_member(input, header)) {
    for (const char* name : names) {
      if (std::string(header.name) != name || header.dataStart + header.packedSize > bytes.size()) continue;
      const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(header.dataStart);
      members.push_back({{from, from + static_cast<std::ptrdiff_t>(header.packedSize)}, header.unpackedSize});
    }
    if (!input.seek(header.nextBlock)) break;
  }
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
      MemoryArchive memory{member.packed.data(), static_cast<std::uint32_t>(member.packed.size()), 0};
      ArchiveInput source;
      source.open(&memory);
      PackedData data{source, member.packed.size(), nullptr};
      input->start(data, member.packed.size());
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
