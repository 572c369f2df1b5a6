#pragma once

#include <xnnpack.h>

#include <functional>

#include "runtime/graph.h"

namespace nnrt {

// Adds one operator to an engine subgraph; `valueOf` gives (defining on first use) the engine
// value of a model tensor.
xnn_status defineNode(xnn_subgraph_t subgraph, const Graph& graph, const GraphNode& node,
                      const std::function<uint32_t(int)>& valueOf);

}  // namespace nnrt
