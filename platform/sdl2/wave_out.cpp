// The SDL2 back-end's wave device: SDL audio pulls from the caller's looping ring.
//
// SDL's audio callback runs on SDL's audio thread: it copies from the ring at the play cursor,
// wrapping round, and counts the bytes played. The ring and cursor change only with the device
// locked (SDL_LockAudioDevice); the count is an atomic that the music's output thread polls.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/sdl2/sdl2_state.h"
#include "platform/wave_out.h"

struct PlatformWaveOut {
  SDL_AudioDeviceID device = 0;
  std::span<const std::uint8_t> ring;  // empty: silence
  std::size_t cursor = 0;
  std::atomic<std::uint32_t> bytesPlayed{0};
};

namespace {

void fill_from_ring(void* data, Uint8* stream, int length) {
  auto* wave = static_cast<PlatformWaveOut*>(data);
  const std::size_t wanted = length > 0 ? std::size_t(length) : 0;
  if (wave->ring.empty()) {
    std::memset(stream, 0, wanted);
    return;
  }
  for (std::size_t done = 0; done < wanted;) {
    const std::size_t chunk = std::min(wanted - done, wave->ring.size() - wave->cursor);
    std::memcpy(stream + done, wave->ring.data() + wave->cursor, chunk);
    done += chunk;
    wave->cursor = (wave->cursor + chunk) % wave->ring.size();
  }
  wave->bytesPlayed.fetch_add(static_cast<std::uint32_t>(wanted), std::memory_order_release);
}

bool audio_ready() {
  if (!sdl2_state.audioReady) sdl2_state.audioReady = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  return sdl2_state.audioReady;
}

}  // namespace

PlatformWaveOut* wave_out_open(const WaveFormat& format) {
  if (format.bitsPerSample != 16 || format.channels == 0 || !audio_ready()) return nullptr;
  auto* wave = new PlatformWaveOut;
  SDL_AudioSpec wanted{};
  wanted.freq = static_cast<int>(format.framesPerSecond);
  wanted.format = AUDIO_S16LSB;
  wanted.channels = static_cast<Uint8>(format.channels);
  wanted.samples = 1024;
  wanted.callback = fill_from_ring;
  wanted.userdata = wave;
  wave->device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);  // SDL converts if the device differs
  if (wave->device == 0) {
    delete wave;
    return nullptr;
  }
  return wave;
}

int wave_out_play_looping(PlatformWaveOut* wave, std::span<const std::uint8_t> ring) {
  if (wave == nullptr || ring.empty()) return 0;
  SDL_LockAudioDevice(wave->device);
  wave->ring = ring;
  wave->cursor = 0;
  wave->bytesPlayed.store(0, std::memory_order_relaxed);
  SDL_UnlockAudioDevice(wave->device);
  SDL_PauseAudioDevice(wave->device, 0);
  return 1;
}

int wave_out_bytes_played(PlatformWaveOut* wave, std::uint32_t* bytes) {
  if (wave == nullptr || bytes == nullptr) return 0;
  *bytes = wave->bytesPlayed.load(std::memory_order_acquire);
  return 1;
}

void wave_out_reset(PlatformWaveOut* wave) {
  if (wave == nullptr) return;
  SDL_PauseAudioDevice(wave->device, 1);
  SDL_LockAudioDevice(wave->device);
  wave->ring = {};
  wave->cursor = 0;
  SDL_UnlockAudioDevice(wave->device);
}

void wave_out_close(PlatformWaveOut* wave) {
  if (wave == nullptr) return;
  wave_out_reset(wave);
  SDL_CloseAudioDevice(wave->device);
  delete wave;
}
