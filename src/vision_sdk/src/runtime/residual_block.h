#pragma once

#include <cstddef>
#include <vector>

#include "runtime/graph.h"

// The residual block of small detectors: clamp(x + conv1x1(depthwise3x3(x))). Run by hand row
// by row, so that the two intermediate pictures stay in cache instead of making three passes
// over memory.
namespace nnrt {

struct ResidualBlock {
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
};

// Whether this processor runs the hand block; otherwise the engine keeps these operators.
bool residualBlocksAvailable();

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

}  // namespace nnrt
