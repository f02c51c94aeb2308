// The Windows back-end's wave device: the multimedia library's waveOut on the default device
// (WAVE_MAPPER, no callback), given the caller's ring once as one header that loops
// (WHDR_BEGINLOOP | WHDR_ENDLOOP, loop count 0xFFFFFFFF) and asked for its position in bytes
// (TIME_BYTES). Owns the device handle and the prepared header; the device record closes
// them. The music's output thread polls wave_out_frames_played; everything else runs on the
// main thread. The device reads the ring's memory by itself on the system's own thread, so it
// cannot be told to play silence for a block that was not refilled: it replays the old
// frames. The poll notes the position in the ring (wave_ring_note_bytes_played), which counts
// those late blocks.
#include "platform/win32/internal.h"

#include <mmsystem.h>

#include "platform/wave_out.h"

struct PlatformWaveOut {
  HWAVEOUT device = nullptr;
  WAVEHDR header{};
  bool prepared = false;  // the header holds the ring and the device knows it
  std::uint32_t bytesPerFrame = 0;
  WaveRing* ring = nullptr;

  PlatformWaveOut() = default;
  PlatformWaveOut(const PlatformWaveOut&) = delete;
  PlatformWaveOut& operator=(const PlatformWaveOut&) = delete;
  ~PlatformWaveOut() {
    let_go_of_ring();
    if (device != nullptr) waveOutClose(device);
  }

  // Stops playback; the device is done with the ring once the header is unprepared.
  void let_go_of_ring() {
    if (!prepared) return;
    waveOutReset(device);
    waveOutUnprepareHeader(device, &header, sizeof(header));
    prepared = false;
  }
};

PlatformWaveOut* wave_out_open(const WaveFormat& format) {
  if (format.channels == 0 || format.bitsPerSample != 16 || format.framesPerSecond == 0) return nullptr;
  WAVEFORMATEX wave_format{};
  wave_format.wFormatTag = WAVE_FORMAT_PCM;
  wave_format.nChannels = format.channels;
  wave_format.nSamplesPerSec = format.framesPerSecond;
  wave_format.wBitsPerSample = format.bitsPerSample;
  wave_format.nBlockAlign = WORD(format.channels * format.bitsPerSample / 8);
  wave_format.nAvgBytesPerSec = format.framesPerSecond * wave_format.nBlockAlign;
  wave_format.cbSize = 0;
  HWAVEOUT device = nullptr;
  if (waveOutOpen(&device, WAVE_MAPPER, &wave_format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) return nullptr;
  auto* wave = new PlatformWaveOut;
  wave->device = device;
  wave->bytesPerFrame = wave_format.nBlockAlign;
  return wave;
}

int wave_out_play_looping(PlatformWaveOut* wave, WaveRing* wave_ring) {
  if (wave == nullptr || wave_ring == nullptr || wave_ring->blockCount == 0) return 0;
  const std::span<const std::uint8_t> ring = wave_ring->bytes;
  if (ring.size() > 0xFFFFFFFFu || ring.size() % wave->bytesPerFrame != 0) return 0;
  wave->let_go_of_ring();
  wave->ring = wave_ring;
  WAVEHDR& header = wave->header;
  header = WAVEHDR{};
  header.lpData = reinterpret_cast<LPSTR>(const_cast<std::uint8_t*>(ring.data()));  // the device only reads it
  header.dwBufferLength = DWORD(ring.size());
  header.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
  header.dwLoops = 0xFFFFFFFF;
  if (waveOutPrepareHeader(wave->device, &header, sizeof(header)) != MMSYSERR_NOERROR) return 0;
  wave->prepared = true;
  if (waveOutWrite(wave->device, &header, sizeof(header)) != MMSYSERR_NOERROR) {
    wave->let_go_of_ring();
    return 0;
  }
  return 1;
}

namespace {

// The device's byte count (wrapping at 2^32). Drivers that cannot count bytes may answer in
// samples (frames) instead.
int device_bytes_played(PlatformWaveOut* wave, std::uint32_t* bytes) {
  MMTIME time{};
  time.wType = TIME_BYTES;
  if (waveOutGetPosition(wave->device, &time, sizeof(time)) != MMSYSERR_NOERROR) return 0;
  switch (time.wType) {
    case TIME_BYTES: *bytes = time.u.cb; return 1;
    case TIME_SAMPLES: *bytes = time.u.sample * wave->bytesPerFrame; return 1;
    default: return 0;
  }
}

}  // namespace

int wave_out_frames_played(PlatformWaveOut* wave, std::uint64_t* frames) {
  if (wave == nullptr || frames == nullptr || wave->ring == nullptr || !wave->prepared) return 0;
  std::uint32_t bytes = 0;
  if (!device_bytes_played(wave, &bytes)) return 0;
  wave_ring_note_bytes_played(*wave->ring, bytes);
  *frames = wave_ring_frames_played(*wave->ring);
  return 1;
}

void wave_out_reset(PlatformWaveOut* wave) {
  if (wave == nullptr) return;
  wave->let_go_of_ring();
  wave->ring = nullptr;
}

void wave_out_close(PlatformWaveOut* wave) { delete wave; }
