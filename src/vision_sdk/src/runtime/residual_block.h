#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "runtime/graph.h"
#include "runtime/row_bands.h"

// The residual block of small detectors: clamp(x + conv1x1(depthwise3x3(x))). Run by hand row
// by row, so that the two intermediate pictures stay in cache instead of making three passes
// over memory.
namespace nnrt {

struct SimdKernels;

struct ResidualBlock {
  const SimdKernels* kernels = nullptr;  // of the target it was planned for
  int input = -1;
  int output = -1;
  size_t batch = 0, height = 0, width = 0, channels = 0, paddedChannels = 0;  // of the input
  // A halving block: the depthwise has stride 2 and the residual is the 2 x 2 maximum of the
  // input with its channels zero-extended to outChannels (MAX_POOL_2D, then PAD of channels).
  bool halving = false;
  size_t outChannels = 0, paddedOut = 0;
  std::vector<float> dwWeights;  // [9][paddedChannels], tap-major
  std::vector<float> dwBias;     // [paddedChannels]
  std::vector<float> pwWeights;  // [channels][paddedOut]: input channel, then output channels
  std::vector<float> pwBias;     // [paddedOut]
  float outMin = -INFINITY, outMax = INFINITY;
  std::vector<float> row;        // one row of the depthwise result
  std::vector<float> zeros;      // one row of input padding
  std::vector<float> pooled;     // one row of a halving block's residual, [width / 2][outChannels]
                                 // (on planes [outChannels][output plane])
  // Channel planes (see planarFloats): a vector holds 16 neighbouring pixels of one channel, so
  // that 24 or 48 channels fill every lane. Within a run of such blocks the tensors between them
  // stay planes; the first block of a run reads its input rows into `ring` as planes, the last
  // one turns each output row in `outRow` back into pixels.
  bool planes = false, planarIn = false, planarOut = false;
  std::vector<float> ring;       // three input rows and one zero row, each [channels][planeRow]
  std::vector<float> outRow;     // [outChannels][output width rounded up to 16]
  // In a pass over bands of rows (row_bands.h): the rows the step before gives and those it
  // gives the step after, in place of whole tensors.
  PlaneRing ringIn, ringOut;
  size_t loaded = 0;             // input rows of the picture turned into planes so far
};

// Number of nodes from `first` that form a block (3 to 6 with a trailing activation), 0 if they
// do not. `consumers` counts the operators reading each tensor.
size_t matchResidualBlock(const Graph& graph, size_t first, const std::vector<int>& consumers, ResidualBlock* block);

void runResidualBlock(ResidualBlock& block, const float* x, float* y);

// Whether the block runs on channel planes: a block whose channels leave lanes idle.
bool planesPay(const ResidualBlock& block);

// Makes a block that takes channel planes (input) or gives them (output), sizing its buffers.
void usePlanes(ResidualBlock& block, bool planarIn, bool planarOut);

// Floats of the block's output as channel planes: per picture, row and channel one plane of the
// output width rounded up to 16, lanes past the width zero.
size_t planarFloats(const ResidualBlock& block);

// Floats of one picture of the block's input (or output) as its tensor holds it: planes or pixels.
size_t pictureFloats(const ResidualBlock& block, bool input);

// The rows of one picture `xs` of pixels that the window of output row r reads: r - 1 to r + 1,
// or 2r to 2r + 2 when halving; rows outside the picture read the block's zero row, the padding.
inline void pixelWindow(const ResidualBlock& b, const float* xs, size_t r, const float* (&rows)[3]) {
  for (int dy = 0; dy < 3; ++dy) {
    const long rr = b.halving ? 2 * static_cast<long>(r) + dy : static_cast<long>(r) + dy - 1;
    rows[dy] = rr >= 0 && rr < static_cast<long>(b.height) ? xs + static_cast<size_t>(rr) * b.width * b.channels
                                                           : b.zeros.data();
  }
}

// The same on planes, rows `rowFloats` apart (past the picture: `zeros`): from the ring of a
// pass, straight from the input when it is planes, else from `ring`, where the rows of pixels
// are turned into planes by toPlanes(row, slot) as the window reaches them, three kept;
// `b.loaded` counts them.
template <class ToPlanes>
void planeWindow(ResidualBlock& b, const float* xs, size_t r, size_t rowFloats, float* ring, const float* zeros,
                 ToPlanes&& toPlanes, const float* (&rows)[3]) {
  const size_t H = b.height;
  const size_t top = b.halving ? 2 * r : r - 1;  // wraps for the row above the first
  auto slot = [&](size_t k) { return ring + (k % 3) * rowFloats; };
  const bool pixels = !b.planarIn && !b.ringIn;
  if (pixels)
    for (; b.loaded < std::min(H, top + 3); ++b.loaded) toPlanes(xs + b.loaded * b.width * b.channels, slot(b.loaded));
  for (size_t k = 0; k < 3; ++k) {
    const size_t rr = top + k;
    rows[k] = rr >= H ? zeros : b.ringIn ? b.ringIn.row(rr) : b.planarIn ? xs + rr * rowFloats : slot(rr);
  }
}

}  // namespace nnrt
