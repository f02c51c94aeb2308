// The SDL2 back-end's wave device: SDL audio pulls from the caller's looping ring.
//
// SDL's audio callback runs on SDL's audio thread: it plays the ring through wave_ring_play,
// which hands each block over with acquire and release (a block not refilled for its lap plays
// as silence) and counts the frames played. The ring pointer changes only with the device
// locked (SDL_LockAudioDevice); the counts are the ring's atomics, which the music's output
// thread polls.
#include "platform/sdl2/sdl2_state.h"
#include "platform/wave_out.h"

struct PlatformWaveOut {
  SDL_AudioDeviceID device = 0;
  WaveRing* ring = nullptr;  // null: silence
};

namespace {

void fill_from_ring(void* data, Uint8* stream, int length) {
  auto* wave = static_cast<PlatformWaveOut*>(data);
  const std::span<std::uint8_t> out{stream, length > 0 ? std::size_t(length) : 0};
  if (wave->ring == nullptr) {
    SDL_memset(out.data(), 0, out.size());
    return;
  }
  wave_ring_play(*wave->ring, out);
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

int wave_out_play_looping(PlatformWaveOut* wave, WaveRing* ring) {
  if (wave == nullptr || ring == nullptr || ring->blockCount == 0) return 0;
  SDL_LockAudioDevice(wave->device);
  wave->ring = ring;
  SDL_UnlockAudioDevice(wave->device);
  SDL_PauseAudioDevice(wave->device, 0);
  return 1;
}

int wave_out_frames_played(PlatformWaveOut* wave, std::uint64_t* frames) {
  if (wave == nullptr || frames == nullptr || wave->ring == nullptr) return 0;
  *frames = wave_ring_frames_played(*wave->ring);
  return 1;
}

void wave_out_reset(PlatformWaveOut* wave) {
  if (wave == nullptr) return;
  SDL_PauseAudioDevice(wave->device, 1);
  SDL_LockAudioDevice(wave->device);
  wave->ring = nullptr;
  SDL_UnlockAudioDevice(wave->device);
}

void wave_out_close(PlatformWaveOut* wave) {
  if (wave == nullptr) return;
  wave_out_reset(wave);
  SDL_CloseAudioDevice(wave->device);
  delete wave;
}
