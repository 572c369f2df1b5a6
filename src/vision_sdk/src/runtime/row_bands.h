#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// Consecutive hand steps on channel planes can run as one pass over bands of rows: each step
// takes the rows the step before it has just written, kept in a ring of a few rows, so that the
// tensor between them never goes through memory whole. This is the schedule of such a pass.
namespace nnrt {

// A ring of plane rows between two steps of a pass: row r of the picture sits in slot r % capacity.
struct PlaneRing {
  float* base = nullptr;
  size_t capacity = 0, rowFloats = 0;
  explicit operator bool() const { return base != nullptr; }
  float* row(size_t r) const { return base + (r % capacity) * rowFloats; }
};

// The rows of one step: output row r reads the input rows from r * stride - pad on, `window` of
// them (those inside the picture).
struct StageRows {
  size_t inRows = 0, outRows = 0, stride = 1, pad = 0, window = 1;
  size_t inRowFloats = 0;   // of one input row as planes: the ring before the step holds them
  size_t scratchFloats = 0;  // of the step's own buffers, for the working set
};

// Output rows of `s` whose windows lie within the first `available` input rows.
inline size_t rowsReady(const StageRows& s, size_t available) {
  if (available >= s.inRows) return s.outRows;
  if (available + s.pad < s.window) return 0;
  return std::min(s.outRows, (available + s.pad - s.window) / s.stride + 1);
}

// One picture: the first step advances by `band` rows a pass, every later one as far as its
// input allows but by no more than its share of the band (half of it after a step of stride 2),
// so that the rings stay as small at the picture's end as in its middle. rows(step, from, to)
// computes rows [from, to) of that step; `done` (one entry a step) counts the rows each has.
template <class F>
void forEachBand(const std::vector<StageRows>& stages, size_t band, std::vector<size_t>& done, F&& rows) {
  std::fill(done.begin(), done.end(), 0);
  while (done.back() < stages.back().outRows) {
    size_t share = band;
    for (size_t s = 0; s < stages.size(); ++s) {
      if (s > 0) share = std::max<size_t>(1, (share + stages[s].stride - 1) / stages[s].stride);
      const size_t reach = std::min(stages[s].outRows, done[s] + share);
      const size_t ready = s == 0 ? reach : std::min(reach, rowsReady(stages[s], done[s - 1]));
      if (ready <= done[s]) continue;
      rows(s, done[s], ready);
      done[s] = ready;
    }
  }
}

// Slots each ring needs with `band`: the rows written and not yet read for good, at most
// (entry 0, before the first step, stays 0: that input is a whole tensor).
inline std::vector<size_t> ringSlots(const std::vector<StageRows>& stages, size_t band) {
  std::vector<size_t> capacity(stages.size(), 0), done(stages.size(), 0), computed(stages.size(), 0);
  forEachBand(stages, band, computed, [&](size_t s, size_t, size_t to) {
    done[s] = to;
    if (s + 1 == stages.size()) return;
    const StageRows& next = stages[s + 1];
    const size_t firstRead = done[s + 1] * next.stride;
    const size_t from = firstRead > next.pad ? firstRead - next.pad : 0;
    capacity[s + 1] = std::max(capacity[s + 1], to > from ? to - from : 0);
  });
  return capacity;
}

// Bytes a pass over `stages` keeps in use with `band`: its rings and the steps' own buffers.
inline size_t workingSetBytes(const std::vector<StageRows>& stages, size_t band) {
  const std::vector<size_t> capacity = ringSlots(stages, band);
  size_t floats = 0;
  for (size_t s = 0; s < stages.size(); ++s) floats += capacity[s] * stages[s].inRowFloats + stages[s].scratchFloats;
  return floats * sizeof(float);
}

// The tallest band whose working set fits `budget` bytes; 0 when not even one row does.
inline size_t bandFor(const std::vector<StageRows>& stages, size_t budget) {
  if (workingSetBytes(stages, 1) > budget) return 0;
  size_t band = 1;
  while (band < stages.front().outRows && workingSetBytes(stages, band + 1) <= budget) ++band;
  return band;
}

// Bytes of the core's own level-2 cache, read once; 256 KB where the system does not tell.
size_t levelTwoCacheBytes();

}  // namespace nnrt
