#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

#include "runtime/graph.h"
#include "runtime/row_bands.h"

// The first convolution of small detectors: a few input channels (the picture's three), a window
// larger than one pixel, any stride and padding. The engine runs it far below the peak; by hand
// each output pixel reads its window straight from the input, with the weights of all its output
// channels in registers, and an optional trailing activation is applied on the way out.
namespace nnrt {

struct SimdKernels;

struct DirectConv {
  const SimdKernels* kernels = nullptr;  // of the target it was planned for
  int input = -1;
  int output = -1;
  size_t batch = 0, inH = 0, inW = 0, inC = 0, outH = 0, outW = 0, outC = 0, paddedOut = 0;
  size_t kernelH = 0, kernelW = 0, strideH = 1, strideW = 1, padTop = 0, padLeft = 0;
  size_t taps = 0;                 // kernelH * kernelW * inC
  std::vector<float> weights;      // [taps][paddedOut]
  std::vector<float> bias;         // [paddedOut]
  std::vector<ptrdiff_t> offsets;  // of each tap from the window's top left, in floats of the input
  float outMin = -INFINITY, outMax = INFINITY;
  std::vector<ptrdiff_t> identity;  // 0, 1, ... taps - 1: the offsets within `window`
  std::vector<float> window;       // the window of a pixel at the picture's edges, zeros outside
  // Channel planes out (for residual blocks on planes): neighbouring output pixels of one channel
  // side by side, [batch][outH][outC][outW rounded up to 16]. Each input row is split once into
  // planes per channel and column remainder of the stride, so that every tap of a vector of
  // outputs is one load; `ring` keeps the last kernelH rows so split and a zero row.
  bool planarOut = false;
  size_t planeFloats = 0;                // of one plane of a split row: 16 zeros, then its columns
  std::vector<int> tapRows;              // window row of each tap
  std::vector<ptrdiff_t> planeOffsets;   // of each tap's first output column within a split row
  std::vector<float> ring;               // kernelH split rows and a zero row
  long nextRow = 0;                      // the next input row of the picture to split
  PlaneRing ringOut;                     // in a pass over bands of rows: where its rows go
};

// Number of nodes from `first` that form a direct convolution (1, or 2 with a trailing
// activation), 0 if they do not.
size_t matchDirectConv(const Graph& graph, size_t first, const std::vector<int>& consumers, DirectConv* conv);

void runDirectConv(DirectConv& conv, const float* x, float* y);

// Whether the convolution can give its result as channel planes; givePlanes makes it do so.
bool planesPossible(const DirectConv& conv);
void givePlanes(DirectConv& conv);
size_t planarOutputFloats(const DirectConv& conv);

}  // namespace nnrt
