#pragma once

#include <vector>

#include "runtime/graph.h"

// Operators the engine has no node for (or not with these options); they run between engine
// runs on buffers the interpreter owns.
namespace nnrt {

void runConcatenation(const Graph& graph, const GraphNode& node, const std::vector<const float*>& inputs, float* output);
void runMean(const Graph& graph, const GraphNode& node, const float* input, float* output);
void runSoftmax(const Graph& graph, const GraphNode& node, const float* input, float* output);

}  // namespace nnrt
