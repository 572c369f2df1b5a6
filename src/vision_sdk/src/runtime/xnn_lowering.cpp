#include "runtime/xnn_lowering.h"

namespace nnrt {

namespace f = format;

xnn_status defineNode(xnn_subgraph_t sg, const Graph& graph, const GraphNode& n,
                      const std::function<uint32_t(int)>& valueOf) {
  const uint32_t out = valueOf(n.output);
  const uint32_t in = valueOf(n.inputs[0]);
  auto optional = [&](int t) { return t >= 0 ? valueOf(t) : XNN_INVALID_VALUE_ID; };
  if (in == XNN_INVALID_VALUE_ID || out == XNN_INVALID_VALUE_ID) return xnn_status_invalid_parameter;
  switch (n.code) {
    case f::kConv2D:
      return xnn_define_convolution_2d(sg, n.padTop, n.padRight, n.padBottom, n.padLeft, n.kernelH, n.kernelW,
                                       n.strideH, n.strideW, n.dilationH, n.dilationW, n.groups, n.groupInputChannels,
                                       n.groupOutputChannels, n.outMin, n.outMax, in, valueOf(n.filter),
                                       optional(n.bias), out, 0);
    case f::kDepthwiseConv2D:
      return xnn_define_depthwise_convolution_2d(sg, n.padTop, n.padRight, n.padBottom, n.padLeft, n.kernelH,
                                                 n.kernelW, n.strideH, n.strideW, n.dilationH, n.dilationW,
                                                 n.depthMultiplier, n.groupInputChannels, n.outMin, n.outMax, in,
                                                 valueOf(n.filter), optional(n.bias), out, 0);
    case f::kAveragePool2D:
    case f::kMaxPool2D:
      if (n.identityPool) return xnn_define_clamp(sg, n.outMin, n.outMax, in, out, 0);
      if (n.code == f::kAveragePool2D)
        return xnn_define_average_pooling_2d(sg, n.padTop, n.padRight, n.padBottom, n.padLeft, n.kernelH, n.kernelW,
                                             n.strideH, n.strideW, n.outMin, n.outMax, in, out, 0);
      return xnn_define_max_pooling_2d(sg, n.padTop, n.padRight, n.padBottom, n.padLeft, n.kernelH, n.kernelW,
                                       n.strideH, n.strideW, 1, 1, n.outMin, n.outMax, in, out, 0);
    case f::kAdd: return xnn_define_add2(sg, n.outMin, n.outMax, in, valueOf(n.inputs[1]), out, 0);
    case f::kMul: return xnn_define_multiply2(sg, n.outMin, n.outMax, in, valueOf(n.inputs[1]), out, 0);
    case f::kRelu:
    case f::kRelu6:
    case f::kReluN1To1: return xnn_define_clamp(sg, n.outMin, n.outMax, in, out, 0);
    case f::kLogistic: return xnn_define_sigmoid(sg, in, out, 0);
    case f::kHardSwish: return xnn_define_hardswish(sg, in, out, 0);
    case f::kMean: return xnn_define_global_average_pooling_2d(sg, -INFINITY, INFINITY, in, out, 0);
    case f::kPad: return xnn_define_static_constant_pad(sg, n.prePadding.data(), n.postPadding.data(), 0.0f, in, out, 0);
    case f::kReshape: {
      const Dims& d = graph.tensors[static_cast<size_t>(n.output)].dims;
      return xnn_define_static_reshape(sg, d.size(), d.data(), in, out, 0);
    }
    case f::kFullyConnected:
      return xnn_define_fully_connected(sg, n.outMin, n.outMax, in, valueOf(n.filter), optional(n.bias), out, n.flags);
    case f::kSoftmax: return xnn_define_softmax(sg, in, out, 0);
    case f::kResizeBilinear:
      return xnn_define_static_resize_bilinear_2d(sg, n.newHeight, n.newWidth, in, out, n.flags);
    default: return xnn_status_unsupported_parameter;
  }
}

}  // namespace nnrt
