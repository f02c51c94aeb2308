// The headless back-end's wave device: it "plays" only when the test advances its position,
// so audio code runs deterministically. wave_out_bytes_played may be called from the music's
// output thread; everything else from the main thread.
#include "platform/headless/state.h"

PlatformWaveOut* wave_out_open(const WaveFormat& format) {
  HeadlessState& state = headless_state();
  if (headless_refused(HeadlessRefusal::wave_open) || state.wave.load() != nullptr) return nullptr;
  auto* device = new PlatformWaveOut;
  device->format = format;
  state.wave.store(device);
  return device;
}

int wave_out_play_looping(PlatformWaveOut* device, std::span<const std::uint8_t> ring) {
  if (device == nullptr || ring.empty()) return 0;
  device->ring = ring;
  device->bytesPlayed.store(0, std::memory_order_relaxed);
  device->playing = true;
  return 1;
}

int wave_out_bytes_played(PlatformWaveOut* device, std::uint32_t* bytes) {
  if (device == nullptr || bytes == nullptr) return 0;
  *bytes = device->bytesPlayed.load(std::memory_order_acquire);
  return 1;
}

void wave_out_reset(PlatformWaveOut* device) {
  if (device == nullptr) return;
  device->playing = false;
  device->ring = {};
}

void wave_out_close(PlatformWaveOut* device) {
  if (device == nullptr) return;
  wave_out_reset(device);
  PlatformWaveOut* expected = device;
  headless_state().wave.compare_exchange_strong(expected, nullptr);
  delete device;
}

void headless_wave_advance(std::uint32_t bytes) {
  PlatformWaveOut* device = headless_state().wave.load();
  if (device != nullptr && device->playing) device->bytesPlayed.fetch_add(bytes, std::memory_order_release);
}

bool headless_wave_open() { return headless_state().wave.load() != nullptr; }

bool headless_wave_playing() {
  PlatformWaveOut* device = headless_state().wave.load();
  return device != nullptr && device->playing;
}

WaveFormat headless_wave_format() {
  PlatformWaveOut* device = headless_state().wave.load();
  return device != nullptr ? device->format : WaveFormat{};
}

std::span<const std::uint8_t> headless_wave_ring() {
  PlatformWaveOut* device = headless_state().wave.load();
  return device != nullptr ? device->ring : std::span<const std::uint8_t>{};
}
