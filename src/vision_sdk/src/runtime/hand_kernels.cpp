/*
 * Computes concatenation, mean and softmax with plain loops over float32 buffers that the caller
 * passes in. Each kernel looks up its shapes in the graph through the node's tensor indices, so
 * the buffers must hold at least as many floats as those shapes say. Nothing is kept between
 * calls.
 */
#include "runtime/hand_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace nnrt {

namespace {
// An empty range gives 1, so concatenating on the first or the last axis needs no special case.
size_t product(const Dims& d, size_t from, size_t to) {
  size_t p = 1;
  for (size_t i = from; i < to; ++i) p *= d[i];
  return p;
}
}  // namespace

// Joining [2,2] and [2,3] on axis 1 gives outer 2, inner 1 and chunks of 2 and 3 floats: each
// output row takes 2 from the first input, then 3 from the second.
void runConcatenation(const Graph& graph, const GraphNode& node, const std::vector<const float*>& inputs, float* output) {
  const Dims& outDims = graph.tensors[static_cast<size_t>(node.output)].dims;
  const size_t axis = static_cast<size_t>(node.concatAxis);
  const size_t outer = product(outDims, 0, axis);
  const size_t inner = product(outDims, axis + 1, outDims.size());
  float* dst = output;
  for (size_t o = 0; o < outer; ++o) {
    for (size_t i = 0; i < inputs.size(); ++i) {
      const size_t chunk = graph.tensors[static_cast<size_t>(node.inputs[i])].dims[axis] * inner;
      std::memcpy(dst, inputs[i] + o * chunk, chunk * sizeof(float));
      dst += chunk;
    }
  }
  if (node.outMin > -INFINITY || node.outMax < INFINITY) {
    const size_t n = graph.tensors[static_cast<size_t>(node.output)].elements;
    for (size_t i = 0; i < n; ++i) output[i] = std::min(std::max(output[i], node.outMin), node.outMax);
  }
}

void runMean(const Graph& graph, const GraphNode& node, const float* input, float* output) {
  const GraphTensor& in = graph.tensors[static_cast<size_t>(node.inputs[0])];
  const GraphTensor& out = graph.tensors[static_cast<size_t>(node.output)];
  const size_t rank = in.dims.size();
  // Stride in the output of each input axis; 0 for reduced axes so that they all land together.
  std::vector<size_t> outStride(rank, 0);
  size_t stride = 1;
  // Going from the last axis backwards gives the kept axes row-major strides. Input [2,3,4]
  // reduced over axis 1 gets strides {4, 0, 1} for an output of 8 elements.
  for (size_t k = rank; k-- > 0;) {
    const bool reduced = std::find(node.reduceAxes.begin(), node.reduceAxes.end(), static_cast<int>(k)) !=
                         node.reduceAxes.end();
    if (!reduced) {
      outStride[k] = stride;
      stride *= in.dims[k];
    }
  }
  std::vector<double> sums(out.elements, 0.0);
  std::vector<size_t> index(rank, 0);
  size_t at = 0;
  for (size_t e = 0; e < in.elements; ++e) {
    sums[at] += input[e];
    for (size_t k = rank; k-- > 0;) {
      ++index[k];
      at += outStride[k];
      if (index[k] < in.dims[k]) break;
      // The axis has run through its whole length, so all its steps are taken back before the next
      // outer axis moves on.
      at -= outStride[k] * index[k];
      index[k] = 0;
    }
  }
  const double count = static_cast<double>(in.elements) / static_cast<double>(out.elements);
  for (size_t i = 0; i < out.elements; ++i) output[i] = static_cast<float>(sums[i] / count);
}

void runSoftmax(const Graph& graph, const GraphNode& node, const float* input, float* output) {
  const GraphTensor& in = graph.tensors[static_cast<size_t>(node.inputs[0])];
  const size_t depth = in.dims.back();
  const float beta = node.params.beta;
  for (size_t row = 0; row < in.elements / depth; ++row) {
    const float* x = input + row * depth;
    float* y = output + row * depth;
    float top = -INFINITY;
    // Subtracting the largest term makes the greatest exponent 0, so for finite input exp cannot
    // overflow and the sum cannot be zero.
    for (size_t i = 0; i < depth; ++i) top = std::max(top, beta * x[i]);
    double sum = 0.0;
    for (size_t i = 0; i < depth; ++i) {
      y[i] = std::exp(beta * x[i] - top);
      sum += y[i];
    }
    for (size_t i = 0; i < depth; ++i) y[i] = static_cast<float>(y[i] / sum);
  }
}

}  // namespace nnrt
