// The S3M inspector's header, channel, order and sample steps, and the inspection as a whole
// (see s3m_inspect.h). Input may be hostile: every read of the file goes through
// base/byte_reader.h's bounded reads or an explicit check against its size; on a refusal it
// returns null and keeps no allocation. Owns nothing between calls. Main thread only.
#include "diag/s3m_inspect.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/byte_reader.h"
#include "base/registry.h"
#include "base/text_buffer.h"
#include "diag/internal.h"
#include "diag/log.h"
#include "platform/system.h"

namespace {

constexpr std::size_t kHeaderSize = 96;        // through the channel settings
constexpr std::size_t kRegistryEntries = 512;  // the inspection's registry: 511 blocks
constexpr std::size_t kVersionTextSize = 42;
constexpr std::size_t kOrderListSlack = 42;    // the order list's block beyond its entries
constexpr std::size_t kSongNameSize = 28;
constexpr std::size_t kFileNameSize = 12;
constexpr std::size_t kSampleNameSize = 28;
constexpr std::uint8_t kSkippedOrder = 254;
constexpr std::uint8_t kEndOfOrders = 255;

// >>reading

using Bytes = std::span<std::uint8_t>;

std::uint8_t byte_at(Bytes bytes, std::size_t offset) { return offset < bytes.size() ? bytes[offset] : 0; }

// A reference to a field of the file, or null when the field is not wholly in it.
const std::uint8_t* field(Bytes bytes, std::size_t offset, std::size_t width) {
  return offset <= bytes.size() && bytes.size() - offset >= width ? bytes.data() + offset : nullptr;
}

// The characters of a name field before its first zero byte.
int name_length(const std::uint8_t* name, std::size_t width) {
  const void* zero = std::memchr(name, 0, width);
  return static_cast<int>(zero != nullptr ? static_cast<const std::uint8_t*>(zero) - name : static_cast<std::ptrdiff_t>(width));
}
const char* as_text(const std::uint8_t* name) { return reinterpret_cast<const char*>(name); }

// The low 32 bits of an address, as the log prints addresses.
std::uint32_t address_bits(const void* address, std::size_t offset = 0) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address) + offset);
}

// >>line: one log line built in parts

class LogLine {
 public:
  // Appends a formatted part, cut at the buffer's end.
  [[gnu::format(printf, 2, 3)]] void add(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    length += format_text_v(std::span(text).subspan(length), format, args);
    va_end(args);
  }
  // Appends a part whole: when it does not fit, the line so far goes to the log as a piece
  // first, so that a line of any length reaches the file complete.
  void add_whole(const char* part) {
    const std::size_t part_length = std::strlen(part);
    if (length + part_length >= text.size() && length > 0) {
      log_append(text.data());
      length = 0;
      text[0] = '\0';
    }
    add("%s", part);
  }
  void write() { log_line(text.data()); }

 private:
  std::array<char, kTextBufferSize> text{};
  std::size_t length = 0;
};

// >>header

bool has_module_marker(Bytes bytes) {
  return byte_at(bytes, 28) == 0x1A && (byte_at(bytes, 29) == 16 || byte_at(bytes, 29) == 17);
}

bool has_signature(Bytes bytes, std::size_t offset, const char* signature) {
  const std::uint8_t* at = field(bytes, offset, 4);
  return at != nullptr && std::memcmp(at, signature, 4) == 0;
}

// "ScreamTracker v3.20", or "unknow (5) v0.50" for another tracker's number.
char* make_version_text(Bytes bytes, AllocationRegistry* registry) {
  auto* text = static_cast<char*>(inspection_block(kVersionTextSize, registry));
  if (text == nullptr) return nullptr;
  const unsigned version = le16_at(bytes, 40);
  std::array<char, kVersionTextSize> maker{};
  if ((version & 0xF000) == 0x1000) {
    format_text(maker, "ScreamTracker");
  } else {
    format_text(maker, "unknow (%x)", version >> 12);
  }
  format_text(std::span(text, kVersionTextSize), "%s v%x.%x", maker.data(), (version & 0xFFF) >> 8, version & 0xFF);
  return text;
}

void refer_to_header(S3mSummary& summary, Bytes bytes) {
  summary.orderCount = field(bytes, 32, 2);
  summary.instrumentCount = field(bytes, 34, 2);
  summary.patternCount = field(bytes, 36, 2);
  summary.flags = field(bytes, 38, 2);
  summary.formatVersion = field(bytes, 42, 2);
  summary.globalVolume = field(bytes, 48, 1);
  summary.initialSpeed = field(bytes, 49, 1);
  summary.initialTempo = field(bytes, 50, 1);
  summary.channelSettings = field(bytes, 64, 32);
  summary.songName = field(bytes, 0, kSongNameSize);
  summary.masterVolume = byte_at(bytes, 51) & 0x7F;
  summary.stereo = byte_at(bytes, 51) >> 7;
}

// >>channels

// What a channel setting says, by ranges of its value.
struct SettingRange {
  int last;           // the range's highest setting
  std::int16_t side;  // -1 left, 1 right, 0 other, 42 unusable, 127 disabled
  int first;          // the setting numbered 1 on its side; -1: no number
};
constexpr SettingRange kSettingRanges[] = {
    {7, -1, 0}, {15, 1, 8}, {31, 0, 16}, {127, 42, -1}, {255, 127, -1},
};
constexpr int kLastEnabledSetting = 31;

int read_channels(S3mSummary& summary, Bytes bytes) {
  summary.channelTable = static_cast<std::int16_t*>(inspection_block(64 * sizeof(std::int16_t), summary.registry));
  summary.channelMap = static_cast<std::uint8_t*>(inspection_block(64, summary.registry));
  if (summary.channelTable == nullptr || summary.channelMap == nullptr) return 0;
  int enabled = 0;
  for (std::size_t i = 0; i < 32; ++i) {
    // A setting the file does not hold is no channel.
    const int setting = 64 + i < bytes.size() ? bytes[64 + i] : 255;
    const SettingRange& range = *std::find_if(std::begin(kSettingRanges), std::end(kSettingRanges),
                                              [setting](const SettingRange& r) { return setting <= r.last; });
    summary.channelTable[i] = range.side;
    summary.channelTable[32 + i] = static_cast<std::int16_t>(range.first < 0 ? 255 : setting - range.first + 1);
    summary.channelMap[i] = setting <= kLastEnabledSetting ? static_cast<std::uint8_t>(enabled++) : 255;
  }
  std::fill(summary.channelMap + 32, summary.channelMap + 64, std::uint8_t{255});
  summary.enabledChannels = static_cast<std::uint8_t>(enabled);

  log_printf("there is %i channels ..\nchannels setting", enabled);
  // The lines cover the first slots, as many as there are enabled channels, enabled or not.
  for (int i = 0; i < enabled; ++i) {
    const int side = summary.channelTable[i];
    log_printf("[%i]->[%i] %s", i, summary.channelMap[i], side < 0 ? "(left)" : side > 0 ? "(right)" : "**error**)");
  }
  return 1;
}

// >>orders

// Keeps the orders up to the first 255, without the 254s, followed by 255, and writes their
// number over the header's order count. Orders past the end of the file end the list too.
int read_orders(S3mSummary& summary, Bytes bytes, std::size_t header_orders) {
  const std::size_t present = bytes.size() > kHeaderSize ? std::min(header_orders, bytes.size() - kHeaderSize) : 0;
  summary.orderList = static_cast<std::uint8_t*>(inspection_block(present + kOrderListSlack, summary.registry));
  if (summary.orderList == nullptr) return 0;
  std::size_t kept = 0;
  for (std::size_t k = 0; k < present; ++k) {
    const std::uint8_t order = bytes[kHeaderSize + k];
    if (order == kSkippedOrder) continue;
    if (order == kEndOfOrders) break;
    summary.orderList[kept++] = order;
  }
  summary.orderList[kept] = kEndOfOrders;
  if (bytes.size() >= 34) {  // always, past the signature; the count is only ever written inside the file
    bytes[32] = static_cast<std::uint8_t>(kept);
    bytes[33] = static_cast<std::uint8_t>(kept >> 8);
  }

  LogLine line;
  std::array<char, 32> part{};
  for (std::size_t k = 0; k <= kept; ++k) {
    format_text(part, k == 0 ? "order list .. [%i" : ".%i", summary.orderList[k]);
    line.add_whole(part.data());
  }
  line.add_whole("]");
  line.write();

  log_printf("finally there are %i orders..", static_cast<int>(kept));
  return 1;
}

// >>samples

void log_sample(int number, const S3mSampleInfo* info) {
  if (info == nullptr) {
    log_printf("%2i is bad", number);
    return;
  }
  const int name_chars = name_length(info->sampleName, kSampleNameSize);
  if (*info->flags == kS3mInvalidSampleFlags) {
    log_printf("%2i ************\t\t\t\t\t\t\t\t\t| %.*s", number, name_chars, as_text(info->sampleName));
    return;
  }
  const auto length = static_cast<std::int32_t>(info->length);
  LogLine line;
  line.add("%2i\t| ", number);
  line.add(*info->packFlag != 0 ? " packed " : "unpacked");
  line.add(" | vol %i | sze %i\t", *info->volume, length);
  if (length < 100) line.add("\t");
  line.add(info->sixteenBit != 0 ? "16bits" : " 8bits");
  line.add(info->stereo != 0 ? " stereo" : "  mono ");
  if (info->looped != 0) {
    line.add(" | looped [%4i.%4i]", static_cast<std::int32_t>(info->loopBegin), static_cast<std::int32_t>(info->loopEnd));
  } else {
    line.add("\t\t");
  }
  line.add("\t| %16.*s\t| %.*s", name_length(info->fileName, kFileNameSize), as_text(info->fileName), name_chars,
           as_text(info->sampleName));
  line.write();
}

// Describes each instrument whose parapointer is in the file; the rest of a count that claims
// more than the file holds is left out, with a line that says so.
int read_samples(S3mSummary& summary, Bytes bytes, std::size_t pointers, std::size_t count) {
  const std::size_t in_file = pointers < bytes.size() ? std::min(count, (bytes.size() - pointers) / 2) : 0;
  if (in_file < count) log_printf("\tonly %i of them have a pointer in the file", static_cast<int>(in_file));
  summary.samples = static_cast<S3mSampleInfo**>(inspection_block(in_file * sizeof(S3mSampleInfo*), summary.registry));
  if (summary.samples == nullptr) return 0;
  summary.sampleTableSize = in_file;
  for (std::size_t j = 0; j < in_file; ++j) {
    const std::size_t offset = std::size_t{le16_at(bytes, pointers + 2 * j)} * 16;
    S3mSampleInfo* info = nullptr;
    if (field(bytes, offset, kS3mInstrumentHeaderSize) != nullptr && bytes[offset] <= 1) {
      info = describe_s3m_sample(bytes.data() + offset, bytes.data(), bytes.size());
      if (info != nullptr && registry_add(info, summary.registry) == 0) {
        std::free(info);  // the registry is full: the instrument counts as missing
        info = nullptr;
      }
    }
    if (info == nullptr) log_printf("\t%2i got an error.", static_cast<int>(j));
    summary.samples[j] = info;
  }
  log_printf("\nsamples___");
  for (std::size_t j = 0; j < in_file; ++j) log_sample(static_cast<int>(j + 1), summary.samples[j]);
  return 1;
}

// Everything after the signature; 0 when memory is short.
int inspect_body(S3mSummary& summary, Bytes bytes) {
  log_printf("it's really an s3m .. fileVersion %i", le16_at(bytes, 42));
  log_printf("glb volume %i .. speed %i .. tempo %i", byte_at(bytes, 48), byte_at(bytes, 49), byte_at(bytes, 50));
  if (read_channels(summary, bytes) == 0) return 0;
  const std::uint16_t orders = le16_at(bytes, 32);
  const std::uint16_t instruments = le16_at(bytes, 34);
  const std::uint16_t patterns = le16_at(bytes, 36);
  log_printf("there is %i patterns and %i order ..", patterns, orders);
  if (read_orders(summary, bytes, orders) == 0) return 0;
  log_printf("there are %i samples, load them..", instruments);
  // The parapointers follow the order list as the header first counted it.
  const std::size_t instrument_pointers = kHeaderSize + orders;
  if (read_samples(summary, bytes, instrument_pointers, instruments) == 0) return 0;
  if (inspect_patterns(summary, bytes, instrument_pointers + 2 * std::size_t{instruments}, patterns) == 0) return 0;
  dump_first_pattern_channel(summary);
  return 1;
}

}  // namespace

void* inspection_block(std::size_t size, AllocationRegistry* registry) {
  void* block = std::calloc(size == 0 ? 1 : size, 1);
  if (block != nullptr && registry_add(block, registry) == 0) {
    std::free(block);
    return nullptr;
  }
  return block;
}

std::uint8_t* s3m_bad_pattern() { return reinterpret_cast<std::uint8_t*>(~std::uintptr_t{0}); }

S3mSampleInfo* describe_s3m_sample(std::uint8_t* header, std::uint8_t* image, std::size_t size) {
  if (header == nullptr || image == nullptr) return nullptr;
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(header);
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(image);
  if (at < start || at - start > size || size - (at - start) < kS3mInstrumentHeaderSize) return nullptr;
  const std::span<const std::uint8_t> bytes(header, kS3mInstrumentHeaderSize);
  if (bytes[0] > 1) return nullptr;
  void* block = std::malloc(sizeof(S3mSampleInfo));
  if (block == nullptr) return nullptr;
  auto* info = new (block) S3mSampleInfo{};
  info->header = header;
  info->fileName = header + 1;
  info->volume = header + 28;
  info->packFlag = header + 30;
  info->flags = header + 31;
  info->sampleName = header + 48;
  info->looped = bytes[31] & 1;
  info->stereo = (bytes[31] >> 1) & 1;
  info->sixteenBit = (bytes[31] >> 2) & 1;
  // The data's paragraph: byte 13 above the 16 bits at 14.
  const std::size_t data_offset = (std::size_t{bytes[13]} << 16 | le16_at(bytes, 14)) * 16;
  const bool valid = bytes[0] == 1 && std::memcmp(header + 76, "SCRS", 4) == 0 && data_offset <= size;
  if (!valid) {
    *info->flags = kS3mInvalidSampleFlags;
    return info;
  }
  info->data = image + data_offset;
  info->length = le32_at(bytes, 16);
  info->loopBegin = le32_at(bytes, 20);
  info->loopEnd = le32_at(bytes, 24);
  info->c2Speed = le32_at(bytes, 32);
  return info;
}

S3mSummary* inspect_s3m(std::uint8_t* image, std::size_t size) {
  log_printf("enter load s3m, song is %i ko size and is at 0x%X", static_cast<int>(size >> 10), address_bits(image));
  if (image == nullptr) return nullptr;
  const Bytes bytes(image, size);
  if (!has_module_marker(bytes)) return nullptr;

  S3mSummary summary;
  summary.image = image;
  summary.size = size;
  summary.registry = registry_new(kRegistryEntries);
  if (summary.registry == nullptr) return nullptr;
  summary.versionText = make_version_text(bytes, summary.registry);
  if (summary.versionText == nullptr) {
    registry_free_all(summary.registry);
    return nullptr;
  }
  log_printf("song '%.*s' created with %s", name_length(image, kSongNameSize), as_text(image), summary.versionText);
  if (!has_signature(bytes, 44, "SCRM")) {
    registry_free_all(summary.registry);
    return nullptr;
  }
  refer_to_header(summary, bytes);
  if (inspect_body(summary, bytes) == 0) {
    registry_free_all(summary.registry);
    return nullptr;
  }
  // The log is shown in the desktop's viewer; nobody waits for it.
  if (!log_has_sink()) platform_open_for_viewing(log_path() != nullptr ? log_path() : kDefaultLogPath);
  auto* result = new (std::nothrow) S3mSummary(summary);
  if (result == nullptr) registry_free_all(summary.registry);
  return result;
}

void s3m_summary_free(S3mSummary* summary) {
  if (summary == nullptr) return;
  registry_free_all(summary->registry);
  delete summary;
}
