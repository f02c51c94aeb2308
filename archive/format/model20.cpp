// The audio predictor's retuning (see model20.h). No state of its own.
#include "archive/format/model20.h"

// The smallest error sum (the lowest index on ties) nudges one weight: index 2k + 1 lowers
// weight k, 2k + 2 raises it, each within -16 to 16. The sums start again.
void audio_retune(AudioChannel& v) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < v.error.size(); ++i) {
    if (v.error[i] < v.error[best]) best = i;
  }
  v.error.fill(0);
  if (best == 0) return;
  std::int32_t& weight = v.weight[(best - 1) / 2];
  if (best % 2 == 1) {
    if (weight >= -16) --weight;
  } else {
    if (weight < 16) ++weight;
  }
}
