// Envelope stepping and the envelope position of Lxx.
// Runs on the thread that mixes.
#include "sequencer/envelope.h"

#include <algorithm>

namespace {

std::int32_t point_y(const EnvelopeShape& shape, std::int32_t i) {
  return std::min<std::int32_t>(shape.points[i].y, 64);
}

std::int32_t point_x(const EnvelopeShape& shape, std::int32_t i) { return shape.points[i].x; }

// 16.16 slope from point i to point i + 1 (0 when they share an x).
std::int32_t segment_slope(const EnvelopeShape& shape, std::int32_t i) {
  const std::int32_t dx = point_x(shape, i + 1) - point_x(shape, i);
  if (dx == 0) return 0;
  return (point_y(shape, i + 1) * 65536 - point_y(shape, i) * 65536) / dx;
}

EnvelopeShape make_shape(const EnvelopePoint* points, std::uint8_t count, std::uint8_t type,
                         std::uint8_t sustain, std::uint8_t loop_start, std::uint8_t loop_end) {
  return {points, std::min<std::int32_t>(count, kFileEnvelopePoints), type, sustain, loop_start,
          loop_end};
}

}  // namespace

EnvelopeState volume_envelope_state(Channel* c) {
  return {c->volEnvTick, c->volEnvPoint, c->volEnvFixed, c->volEnvValue, c->volEnvSlope,
          c->volEnvDone};
}

EnvelopeState panning_envelope_state(Channel* c) {
  return {c->panEnvTick, c->panEnvPoint, c->panEnvFixed, c->panEnvValue, c->panEnvSlope,
          c->panEnvDone};
}

EnvelopeShape volume_envelope_shape(const Instrument* in) {
  return make_shape(in->volumeEnvelope.data(), in->volumePointCount, in->volumeType,
                    in->volumeSustainPoint, in->volumeLoopStart, in->volumeLoopEnd);
}

EnvelopeShape panning_envelope_shape(const Instrument* in) {
  return make_shape(in->panningEnvelope.data(), in->panningPointCount, in->panningType,
                    in->panningSustainPoint, in->panningLoopStart, in->panningLoopEnd);
}

void step_envelope(Channel* channel, EnvelopeState s, const EnvelopeShape& shape, std::uint8_t flag) {
  const std::int32_t n = shape.count;
  // A point is reached when the tick arrives at its x. With x values that do not grow the
  // tick is already past it: take the point at once rather than sliding on towards nothing.
  if (s.point >= 0 && s.point < n && s.tick >= point_x(shape, s.point)) {
    const bool loops = (shape.type & ENVELOPE_LOOP) && shape.loopStart < n && shape.loopEnd < n;
    if (loops && s.point == shape.loopEnd) {
      s.point = shape.loopStart;
      s.tick = point_x(shape, shape.loopStart);
    }
    const std::int32_t i = s.point;
    if (i == n - 1) {
      s.value = point_y(shape, i);
      s.done = 1;
      channel->updateFlags |= flag;
      return;
    }
    if ((shape.type & ENVELOPE_SUSTAIN) && i == shape.sustain && channel->keyOff == 0) {
      s.value = point_y(shape, i);  // held here until the key is released
      channel->updateFlags |= flag;
      return;
    }
    s.slope = segment_slope(shape, i);
    s.fixed = point_y(shape, i) * 65536;
    s.point = i + 1;
  } else if (s.point >= 0 && s.point < n) {
    s.fixed += s.slope;
  }
  s.value = s.fixed >> 16;
  s.tick++;
  channel->updateFlags |= flag;
}

void set_volume_envelope_position(Channel* channel, const Instrument* instrument, std::int32_t tick) {
  if (!(instrument->volumeType & ENVELOPE_ON)) return;
  const EnvelopeShape shape = volume_envelope_shape(instrument);
  const std::int32_t n = shape.count;
  if (n < 1) return;
  std::int32_t j = 0;
  while (j < n - 1 && tick > point_x(shape, j + 1)) j++;
  channel->volEnvPoint = j;
  if (j >= n - 1) {
    channel->volEnvValue = point_y(shape, n - 1);
    channel->volEnvDone = 1;
    return;
  }
  channel->volEnvDone = 0;
  channel->volEnvTick = tick;
  channel->volEnvSlope = segment_slope(shape, j);
  // A tick before the first point would extrapolate below it; keep the value inside 0..64.
  const std::int64_t fixed = std::int64_t{point_y(shape, j)} * 65536 +
                        std::int64_t{channel->volEnvSlope} * (tick - point_x(shape, j));
  channel->volEnvFixed = static_cast<std::int32_t>(std::clamp<std::int64_t>(fixed, 0, 64 * 65536));
  channel->volEnvValue = channel->volEnvFixed >> 16;
  channel->volEnvPoint = j + 1;
}
