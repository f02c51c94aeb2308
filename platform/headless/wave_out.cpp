// The headless back-end's wave device: it "plays" only when the test advances it, so audio code
// runs deterministically. It plays the ring through wave_ring_play, as SDL's callback does:
// on the test's own thread, or, when the test asks for it, on a reader thread of its own that
// plays each advance in SDL-sized pieces, so ThreadSanitizer sees the real two-thread handover.
// What it plays can be kept for the test to look at. The device lock (a mutex, like
// SDL_LockAudioDevice) guards the ring pointer, the capture and the reader's requests.
// wave_out_frames_played may be called from the music's output thread; everything else from
// the test's thread, except the reader's loop.
#include <algorithm>

#include "platform/headless/state.h"

namespace {

constexpr std::size_t kReaderPieceBytes = 1024 * 4;  // SDL's callback asks for 1024 frames at a time

// Plays bytes of the ring (or silence when none plays) and keeps them when asked. Device locked.
void play_locked(PlatformWaveOut& device, std::size_t bytes) {
  std::uint8_t piece[kReaderPieceBytes];
  while (bytes > 0) {
    const std::size_t length = std::min(bytes, sizeof(piece));
    const std::span<std::uint8_t> out{piece, length};
    if (device.ring != nullptr && device.playing) {
      wave_ring_play(*device.ring, out);
    } else {
      std::fill(out.begin(), out.end(), std::uint8_t{0});
    }
    const std::size_t room = device.captureLimit - std::min(device.captureLimit, device.captured.size());
    device.captured.insert(device.captured.end(), piece, piece + std::min(room, length));
    bytes -= length;
  }
}

void reader_loop(PlatformWaveOut* device) {
  std::unique_lock lock(device->lock);
  for (;;) {
    device->wake.wait(lock, [device] { return device->readerStop || device->bytesAsked > device->bytesDone; });
    if (device->readerStop) return;
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(device->bytesAsked - device->bytesDone, kReaderPieceBytes));
    play_locked(*device, piece);
    device->bytesDone += piece;
    device->wake.notify_all();
  }
}

}  // namespace

PlatformWaveOut* wave_out_open(const WaveFormat& format) {
  HeadlessState& state = headless_state();
  if (headless_refused(HeadlessRefusal::wave_open) || state.wave.load() != nullptr) return nullptr;
  auto* device = new PlatformWaveOut;
  device->format = format;
  device->captureLimit = state.waveCaptureLimit;
  device->captured.reserve(device->captureLimit);
  if (state.waveReaderThread) device->reader = std::thread(reader_loop, device);
  state.wave.store(device);
  return device;
}

int wave_out_play_looping(PlatformWaveOut* device, WaveRing* ring) {
  if (device == nullptr || ring == nullptr || ring->blockCount == 0) return 0;
  std::lock_guard lock(device->lock);
  device->ring = ring;
  device->playing = true;
  return 1;
}

int wave_out_frames_played(PlatformWaveOut* device, std::uint64_t* frames) {
  if (device == nullptr || frames == nullptr) return 0;
  WaveRing* ring = nullptr;
  {
    std::lock_guard lock(device->lock);
    ring = device->ring;
  }
  if (ring == nullptr) return 0;
  *frames = wave_ring_frames_played(*ring);
  return 1;
}

void wave_out_reset(PlatformWaveOut* device) {
  if (device == nullptr) return;
  std::lock_guard lock(device->lock);
  device->playing = false;
  device->ring = nullptr;
}

void wave_out_close(PlatformWaveOut* device) {
  if (device == nullptr) return;
  wave_out_reset(device);
  if (device->reader.joinable()) {
    {
      std::lock_guard lock(device->lock);
      device->readerStop = true;
    }
    device->wake.notify_all();
    device->reader.join();
  }
  PlatformWaveOut* expected = device;
  headless_state().wave.compare_exchange_strong(expected, nullptr);
  delete device;
}

// >>the test's controls

void headless_wave_advance(std::uint32_t bytes) {
  PlatformWaveOut* device = headless_state().wave.load();
  if (device == nullptr) return;
  std::unique_lock lock(device->lock);
  if (!device->reader.joinable()) {
    play_locked(*device, bytes);
    return;
  }
  device->bytesAsked += bytes;
  device->wake.notify_all();
  device->wake.wait(lock, [device] { return device->bytesDone == device->bytesAsked; });
}

void headless_wave_use_reader_thread(bool use) { headless_state().waveReaderThread = use; }

void headless_wave_keep_capture(std::size_t max_bytes) { headless_state().waveCaptureLimit = max_bytes; }

std::vector<std::uint8_t> headless_wave_captured() {
  PlatformWaveOut* device = headless_state().wave.load();
  if (device == nullptr) return {};
  std::lock_guard lock(device->lock);
  return device->captured;
}

bool headless_wave_open() { return headless_state().wave.load() != nullptr; }

bool headless_wave_playing() {
  PlatformWaveOut* device = headless_state().wave.load();
  if (device == nullptr) return false;
  std::lock_guard lock(device->lock);
  return device->playing;
}

WaveFormat headless_wave_format() {
  PlatformWaveOut* device = headless_state().wave.load();
  return device != nullptr ? device->format : WaveFormat{};
}

std::span<const std::uint8_t> headless_wave_ring() {
  PlatformWaveOut* device = headless_state().wave.load();
  if (device == nullptr) return {};
  std::lock_guard lock(device->lock);
  return device->ring != nullptr ? device->ring->bytes : std::span<const std::uint8_t>{};
}
