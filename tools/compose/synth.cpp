// The sample synthesizer: every sound of our music is made here from a few numbers.
//
// Two generators:
//   tone  a periodic sound for melodies, chords and bass: one cycle built from harmonics (sine,
//         triangle, square, pulse, saw, a list of partials) or by two-operator FM, looped. It may
//         open with an attack of `morph` cycles in which the brightness (or the FM index) moves
//         from a start value to its held value, and it may hold a chorus: a loop of `chorus`
//         cycles in which two copies detuned by one cycle either way beat slowly against the
//         main tone. Every frequency in the loop makes a whole number of cycles, so the loop is
//         seamless. Tuned so that C-4 plays at 261.63 Hz.
//   drum  a one-shot: a sine whose pitch falls (kick, tom, the body of a snare) plus seeded white
//         noise through low- and high-pass filters (snare, hats, shakers), each with its own
//         decay, ending in a short fade so that the voice stops silently. Tuned so that C-4 plays
//         it at `rate` Hz.
// Deterministic: noise comes from a fixed xorshift generator and its seed, so the same recipe
// always gives the same frames. Main thread only.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "tools/compose/song.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMiddleC = 261.6255653;    // C-4, with A-4 at 440 Hz
constexpr double kReferenceRate = 8363.0;   // the rate at which C-4 plays a sample untransposed
constexpr std::size_t kMaxFrames = 1u << 18;

// >>settings

struct BadSetting {
  std::string message;
};

// The key=value settings of one recipe; every key must be read by the generator, so that a
// misspelt key is an error instead of a silent default.
struct Settings {
  const SampleRecipe& recipe;
  std::set<std::string> used;

  double number(const std::string& key, double fallback, double low, double high) {
    used.insert(key);
    const auto found = recipe.settings.find(key);
    if (found == recipe.settings.end()) return fallback;
    char* end = nullptr;
    const double value = std::strtod(found->second.c_str(), &end);
    if (*end != '\0' || !(value >= low && value <= high)) {
      throw BadSetting{key + " must be a number from " + shortest(low) + " to " + shortest(high) + ", not '" +
                       found->second + "'"};
    }
    return value;
  }

  int whole(const std::string& key, int fallback, int low, int high) {
    const double value = number(key, fallback, low, high);
    if (value != std::floor(value)) throw BadSetting{key + " must be a whole number"};
    return static_cast<int>(value);
  }

  int bits() {
    const int value = whole("bits", 16, 8, 16);
    if (value != 8 && value != 16) throw BadSetting{"bits is 8 or 16"};
    return value;
  }

  std::string text(const std::string& key, const std::string& fallback) {
    used.insert(key);
    const auto found = recipe.settings.find(key);
    return found == recipe.settings.end() ? fallback : found->second;
  }

  bool has(const std::string& key) const { return recipe.settings.count(key) != 0; }

  void check_all_used() const {
    for (const auto& [key, value] : recipe.settings) {
      if (!used.count(key)) throw BadSetting{"unknown setting '" + key + "' for a " + recipe.kind};
    }
  }

  static std::string shortest(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
  }
};

// >>helpers

// Relative note and finetune that make C-4 play the sample at rate Hz.
void tune_to_rate(double rate, SampleData& out) {
  const double semitones = 12.0 * std::log2(rate / kReferenceRate);
  int note = static_cast<int>(std::floor(semitones));
  int fine = static_cast<int>(std::lround((semitones - note) * 128.0));
  if (fine >= 128) ++note, fine -= 128;
  if (fine > 127) fine = 127;
  out.relativeNote = note;
  out.finetune = fine;
}

// Scales the signal to the peak amp and stores it in the file's width.
void quantize(const std::vector<double>& signal, double amp, int bits, SampleData& out) {
  double peak = 0;
  for (double v : signal) peak = std::max(peak, std::fabs(v));
  const double scale = peak > 0 ? amp / peak : 0;
  out.bits = bits;
  out.frames.resize(signal.size());
  for (std::size_t i = 0; i < signal.size(); ++i) {
    const double v = signal[i] * scale;
    if (bits == 8) {
      out.frames[i] = static_cast<std::int16_t>(std::clamp<long>(std::lround(v * 127.0), -128, 127) * 256);
    } else {
      out.frames[i] = static_cast<std::int16_t>(std::clamp<long>(std::lround(v * 32767.0), -32768, 32767));
    }
  }
}

struct Xorshift {
  std::uint32_t state;
  double next() {  // uniform in [-1, 1)
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<double>(state) / 2147483648.0 - 1.0;
  }
};

// A second-order low- or high-pass section (Butterworth Q), run in place.
void biquad(std::vector<double>& signal, double rate, double cutoff, bool high) {
  const double w = 2.0 * kPi * std::min(cutoff, rate * 0.45) / rate;
  const double alpha = std::sin(w) / (2.0 * std::sqrt(0.5));
  const double c = std::cos(w);
  const double b0 = high ? (1 + c) / 2 : (1 - c) / 2;
  const double b1 = high ? -(1 + c) : 1 - c;
  const double a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (double& v : signal) {
    const double y = (b0 * v + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2) / a0;
    x2 = x1, x1 = v, y2 = y1, y1 = y;
    v = y;
  }
}

// >>tone

struct Harmonic {
  int k;
  double sine, cosine;  // amplitudes of sin(k x) and cos(k x)
};

std::vector<Harmonic> spectrum(const std::string& wave, Settings& s, int most) {
  std::vector<Harmonic> h;
  if (wave == "partials") {
    const std::string list = s.text("partials", "");
    std::size_t at = 0;
    while (at < list.size()) {
      std::size_t comma = list.find(',', at);
      if (comma == std::string::npos) comma = list.size();
      const std::string item = list.substr(at, comma - at);
      char* end = nullptr;
      const long k = std::strtol(item.c_str(), &end, 10);
      const double a = *end == ':' ? std::strtod(end + 1, &end) : 0;
      if (*end != '\0' || k < 1 || k > most || std::fabs(a) > 1) {
        throw BadSetting{"bad partial '" + item + "' (harmonic:amplitude, harmonic 1.." + std::to_string(most) +
                         ", amplitude -1..1)"};
      }
      h.push_back({static_cast<int>(k), a, 0});
      at = comma + 1;
    }
    if (h.empty()) throw BadSetting{"wave=partials needs partials=1:1,2:0.5,..."};
    return h;
  }
  const int count = s.whole("harmonics", std::min(24, most), 1, most);
  const double duty = s.number("duty", 0.5, 0.01, 0.99);
  for (int k = 1; k <= (wave == "sine" ? 1 : count); ++k) {
    const bool odd = k % 2 == 1;
    if (wave == "sine") h.push_back({k, 1, 0});
    else if (wave == "triangle" && odd) h.push_back({k, ((k / 2) % 2 ? -1.0 : 1.0) / (k * k), 0});
    else if (wave == "square" && odd) h.push_back({k, 1.0 / k, 0});
    else if (wave == "saw") h.push_back({k, (odd ? 1.0 : -1.0) / k, 0});
    else if (wave == "pulse") h.push_back({k, 0, std::sin(kPi * k * duty) / k});
  }
  if (h.empty()) throw BadSetting{"unknown wave '" + wave + "' (sine, triangle, square, pulse, saw, partials, fm)"};
  return h;
}

// A value that moves from start to end over the attack, geometrically when both are positive.
double glide(double start, double end, double progress) {
  if (start > 0 && end > 0) return start * std::pow(end / start, progress);
  return start + (end - start) * progress;
}

struct ToneSpec {
  bool fm = false;
  std::vector<Harmonic> harmonics;
  int cycle = 64;
  double lowpass = 0, lowpass0 = 0;  // harmonic where the level halves: held, and at the start
  int ratio = 1;
  double index = 1, index0 = 1;      // FM index: held, and at the start
  int morph = 0;                     // attack cycles
  int chorus = 0;                    // loop cycles (0: one)
  double chorusMix = 0.7;
  double amp = 0.9;
  int bits = 16;
};

ToneSpec read_tone(Settings& s) {
  ToneSpec t;
  const std::string wave = s.text("wave", "sine");
  t.cycle = s.whole("cycle", 64, 8, 2048);
  t.fm = wave == "fm";
  if (!t.fm) t.harmonics = spectrum(wave, s, t.cycle / 2 - 1);
  t.lowpass = s.number("lowpass", 0, 0, 1000);
  t.lowpass0 = s.number("lowpass0", t.lowpass, 0, 1000);
  if ((t.lowpass == 0) != (t.lowpass0 == 0)) throw BadSetting{"lowpass0 needs lowpass, and both are above 0"};
  t.ratio = s.whole("ratio", 1, 1, 16);
  t.index = s.number("index", 1, 0, 20);
  t.index0 = s.number("index0", t.index, 0, 20);
  if (!t.fm && (s.has("ratio") || s.has("index") || s.has("index0"))) throw BadSetting{"ratio and index are for wave=fm"};
  t.morph = s.whole("morph", 0, 0, 4096);
  t.chorus = s.whole("chorus", 0, 0, 1024);
  if (t.chorus != 0 && t.chorus < 4) throw BadSetting{"chorus is 0 (none) or at least 4 cycles"};
  t.chorusMix = s.number("chorus_mix", 0.7, 0, 1);
  t.amp = s.number("amp", 0.9, 0.01, 1);
  t.bits = s.bits();
  s.check_all_used();
  const std::size_t frames = static_cast<std::size_t>(t.morph + std::max(t.chorus, 1)) * t.cycle;
  if (frames > kMaxFrames) throw BadSetting{"the sample would be too long: fewer cycles, please"};
  return t;
}

// One frame of the tone: the main copy and, with a chorus, the two detuned ones.
double tone_frame(const ToneSpec& t, std::size_t n, std::size_t attack, std::size_t loop) {
  struct Copy {
    double ratio, gain;
  };
  const Copy copies[3] = {{1, 1},
                          {(t.chorus - 1.0) / std::max(t.chorus, 1), t.chorusMix},
                          {(t.chorus + 1.0) / std::max(t.chorus, 1), t.chorusMix}};
  const double progress = attack ? std::min(1.0, static_cast<double>(n) / attack) : 1.0;
  const double cut = t.lowpass ? glide(t.lowpass0, t.lowpass, progress) : 0;
  const double depth = glide(t.index0, t.index, progress);
  double v = 0;
  for (int c = 0; c < (t.chorus ? 3 : 1); ++c) {
    // The phase in whole turns, kept exact over the loop so that it wraps without a seam.
    const double x = 2.0 * kPi * std::fmod(static_cast<double>(n) * copies[c].ratio / t.cycle, static_cast<double>(loop));
    if (t.fm) {
      v += copies[c].gain * std::sin(x + depth * std::sin(t.ratio * x));
      continue;
    }
    for (const Harmonic& h : t.harmonics) {
      const double filter = cut ? 1.0 / (1.0 + (h.k / cut) * (h.k / cut)) : 1.0;
      v += copies[c].gain * filter * (h.sine * std::sin(h.k * x) + h.cosine * std::cos(h.k * x));
    }
  }
  return v;
}

void make_tone(Settings& s, SampleData& out) {
  const ToneSpec t = read_tone(s);
  const std::size_t attack = static_cast<std::size_t>(t.morph) * t.cycle;
  const std::size_t loop = static_cast<std::size_t>(std::max(t.chorus, 1)) * t.cycle;
  std::vector<double> signal(attack + loop);
  for (std::size_t n = 0; n < signal.size(); ++n) signal[n] = tone_frame(t, n, attack, loop);
  quantize(signal, t.amp, t.bits, out);
  out.loop = SampleLoop::forward;
  out.loopStart = static_cast<std::uint32_t>(attack);
  out.loopLength = static_cast<std::uint32_t>(loop);
  tune_to_rate(t.cycle * kMiddleC, out);
}

// >>drum

void make_drum(Settings& s, SampleData& out) {
  const double rate = s.number("rate", 22050, 2000, 64000);
  const double length = s.number("length", 0.25, 0.005, 4);
  const double tone = s.number("tone", 0, 0, 1);
  const double start = s.number("start", 100, 10, 16000);
  const double end = s.number("end", start, 10, 16000);
  const double sweep = s.number("sweep", 0.05, 0.0001, 10);
  const double tone_decay = s.number("tone_decay", 0.2, 0.001, 10);
  const double noise = s.number("noise", 0, 0, 1);
  const double noise_decay = s.number("noise_decay", 0.1, 0.001, 10);
  const double lowpass = s.number("lowpass", 0, 0, 32000);
  const double highpass = s.number("highpass", 0, 0, 32000);
  const double attack = s.number("attack", 0.0005, 0, 1);
  const int seed = s.whole("seed", 1, 1, 1000000);
  const double amp = s.number("amp", 0.9, 0.01, 1);
  const int bits = s.bits();
  if (tone == 0 && noise == 0) throw BadSetting{"a drum needs tone= or noise= above 0"};
  s.check_all_used();

  const std::size_t frames = static_cast<std::size_t>(length * rate);
  if (frames < 2 || frames > kMaxFrames) throw BadSetting{"the sample would be too long: a shorter length or a lower rate"};
  std::vector<double> hiss(frames);
  Xorshift random{static_cast<std::uint32_t>(seed) * 2654435761u | 1u};
  for (double& v : hiss) v = random.next();
  for (int pass = 0; pass < 2; ++pass) {  // two sections each: 24 dB per octave
    if (lowpass > 0) biquad(hiss, rate, lowpass, false);
    if (highpass > 0) biquad(hiss, rate, highpass, true);
  }
  std::vector<double> signal(frames);
  const std::size_t fade = std::min<std::size_t>(frames / 4, static_cast<std::size_t>(0.02 * rate) + 1);
  double phase = 0;
  for (std::size_t n = 0; n < frames; ++n) {
    const double t = n / rate;
    const double pitch = end + (start - end) * std::exp(-t / sweep);
    double v = tone * std::sin(phase) * std::exp(-t / tone_decay) + noise * hiss[n] * std::exp(-t / noise_decay);
    phase += 2.0 * kPi * pitch / rate;
    if (attack > 0 && t < attack) v *= t / attack;
    if (n + fade >= frames) v *= 0.5 - 0.5 * std::cos(kPi * static_cast<double>(frames - 1 - n) / fade);
    signal[n] = v;
  }
  quantize(signal, amp, bits, out);
  out.frames.back() = 0;  // ends on silence: the voice stops after the last frame
  out.loop = SampleLoop::none;
  out.loopStart = 0;
  out.loopLength = 0;
  tune_to_rate(rate, out);
}

}  // namespace

bool synthesize_sample(const SampleRecipe& recipe, SampleData& out, std::string& error) {
  out = SampleData{};
  Settings settings{recipe, {}};
  try {
    if (recipe.kind == "tone") make_tone(settings, out);
    else if (recipe.kind == "drum") make_drum(settings, out);
    else throw BadSetting{"unknown sample kind '" + recipe.kind + "' (tone or drum)"};
  } catch (const BadSetting& bad) {
    error = bad.message;
    return false;
  }
  return true;
}
