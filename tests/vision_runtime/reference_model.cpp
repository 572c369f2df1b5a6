/*
 * Evaluates a model graph on float tensors, one operator at a time. `run` decodes the constant
 * buffers into a map keyed by tensor index, puts int32 constants in a second map, adds the
 * caller's inputs, then walks the operators in list order. An operator reads its operands from
 * these maps and its result goes back under its first output index, so producers must be listed
 * before their consumers. The kernels are free functions that leave their inputs untouched and
 * return a new tensor. `outputShape` applies the same shape rules from shapes alone, with no model
 * or input values.
 */
#include "reference_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>

namespace nnrt::reference {

namespace f = format;

namespace {

// An empty shape gives 1, so a scalar holds one value; a zero dimension gives 0. Dimensions must
// not be negative, as the cast would turn them into huge sizes.
size_t count(const std::vector<int32_t>& s) {
  size_t n = 1;
  for (int32_t d : s) n *= static_cast<size_t>(d);
  return n;
}

// Same padding rounds in / stride up and ignores the kernel; other padding values count only
// windows that fit entirely. With in 7, k 3, stride 2 and dilation 1, that is (7 + 1) / 2 = 4
// against (7 - 3 + 2) / 2 = 3.
int windowOut(int in, int k, int stride, int dilation, int8_t padding) {
  const int effective = (k - 1) * dilation + 1;
  return padding == f::kPaddingSame ? (in + stride - 1) / stride : (in - effective + stride) / stride;
}

// The total is how far the last window runs past the input, and the smaller half goes in front.
// For in 8, out 4, k 3, stride 2 the total is 6 + 3 - 8 = 1, so nothing goes before and the extra
// cell falls at the end. The max covers strides wider than the kernel, where the total would be
// negative.
int padBefore(int in, int out, int k, int stride, int dilation, int8_t padding) {
  if (padding != f::kPaddingSame) return 0;
  const int total = std::max((out - 1) * stride + (k - 1) * dilation + 1 - in, 0);
  return total / 2;
}

// Codes other than these three leave the value unchanged.
float activate(float v, int8_t act) {
  switch (act) {
    case f::kActRelu: return std::max(v, 0.0f);
    case f::kActRelu6: return std::min(std::max(v, 0.0f), 6.0f);
    case f::kActReluN1To1: return std::min(std::max(v, -1.0f), 1.0f);
    default: return v;
  }
}

// Maps batch, row, column and channel to a flat index, channel varying fastest. The shape must
// have at least four dimensions. For shape 1,2,3,4, at(0, 1, 2, 3) is ((0 * 2 + 1) * 3 + 2) * 4 +
// 3 = 23, the last of 24 values.
struct Nhwc {
  int n, h, w, c;
  explicit Nhwc(const std::vector<int32_t>& s) : n(s[0]), h(s[1]), w(s[2]), c(s[3]) {}
  size_t at(int b, int y, int x, int ch) const {
    return ((static_cast<size_t>(b) * h + y) * w + x) * c + ch;
  }
};

// One loop serves plain, grouped and depthwise convolution. Plain filters are laid out as output
// channel, row, column, input channel; depthwise filters keep the output channel last, which is
// why the sizes are read from different axes.
Tensor conv(const Tensor& x, const Tensor& w, const Tensor* bias, const OpParams& p, bool depthwise) {
  const Nhwc in(x.shape);
  const int kh = w.shape[1], kw = w.shape[2];
  const int outC = depthwise ? w.shape[3] : w.shape[0];
  const int filterC = depthwise ? 1 : w.shape[3];
  // A filter shallower than the input means grouped convolution. With 8 input channels, filterC 4
  // and outC 6 there are 2 groups of 3 outputs, so output channel 4 belongs to group 1 and reads
  // input channels 4 to 7. In the depthwise case a group is one input channel and outPerGroup is
  // the channel multiplier. outC must be a multiple of groups.
  const int groups = depthwise ? in.c : in.c / filterC;
  const int outPerGroup = outC / groups;
  const int oh = windowOut(in.h, kh, p.strideH, p.dilationH, p.padding);
  const int ow = windowOut(in.w, kw, p.strideW, p.dilationW, p.padding);
  const int pt = padBefore(in.h, oh, kh, p.strideH, p.dilationH, p.padding);
  const int pl = padBefore(in.w, ow, kw, p.strideW, p.dilationW, p.padding);
  Tensor out{{in.n, oh, ow, outC}, {}};
  out.values.resize(count(out.shape));
  const Nhwc o(out.shape);
  for (int b = 0; b < in.n; ++b)
    for (int y = 0; y < oh; ++y)
      for (int xx = 0; xx < ow; ++xx)
        for (int oc = 0; oc < outC; ++oc) {
          const int g = oc / outPerGroup;
          // The sum stays in double and is narrowed to float once, just before the activation, so
          // rounding does not build up over the window.
          double sum = bias ? bias->values[static_cast<size_t>(oc)] : 0.0;
          for (int ky = 0; ky < kh; ++ky)
            for (int kx = 0; kx < kw; ++kx) {
              const int iy = y * p.strideH - pt + ky * p.dilationH;
              const int ix = xx * p.strideW - pl + kx * p.dilationW;
              // Skipping a position outside the input has the same effect as padding with zeros,
              // and it keeps the index below in range.
              if (iy < 0 || iy >= in.h || ix < 0 || ix >= in.w) continue;
              for (int ic = 0; ic < filterC; ++ic) {
                const int channel = depthwise ? g : g * filterC + ic;
                const size_t wi = depthwise ? (static_cast<size_t>(ky) * kw + kx) * outC + oc
                                            : ((static_cast<size_t>(oc) * kh + ky) * kw + kx) * filterC + ic;
                sum += static_cast<double>(x.values[in.at(b, iy, ix, channel)]) * w.values[wi];
              }
            }
          out.values[o.at(b, y, xx, oc)] = activate(static_cast<float>(sum), p.activation);
        }
  return out;
}

// Average and maximum are gathered in the same pass and one is picked at the end. Pooling works
// per channel and has no dilation, hence the 1 passed to the window helpers.
Tensor pool(const Tensor& x, const OpParams& p, bool average) {
  const Nhwc in(x.shape);
  const int oh = windowOut(in.h, p.filterH, p.strideH, 1, p.padding);
  const int ow = windowOut(in.w, p.filterW, p.strideW, 1, p.padding);
  const int pt = padBefore(in.h, oh, p.filterH, p.strideH, 1, p.padding);
  const int pl = padBefore(in.w, ow, p.filterW, p.strideW, 1, p.padding);
  Tensor out{{in.n, oh, ow, in.c}, {}};
  out.values.resize(count(out.shape));
  const Nhwc o(out.shape);
  for (int b = 0; b < in.n; ++b)
    for (int y = 0; y < oh; ++y)
      for (int xx = 0; xx < ow; ++xx)
        for (int c = 0; c < in.c; ++c) {
          double sum = 0.0;
          // Starting from minus infinity lets a window of only negative values return its true
          // maximum; starting from 0 would not.
          float best = -INFINITY;
          int n = 0;
          for (int ky = 0; ky < p.filterH; ++ky)
            for (int kx = 0; kx < p.filterW; ++kx) {
              const int iy = y * p.strideH - pt + ky, ix = xx * p.strideW - pl + kx;
              if (iy < 0 || iy >= in.h || ix < 0 || ix >= in.w) continue;  // padding never counts
              const float v = x.values[in.at(b, iy, ix, c)];
              sum += v;
              best = std::max(best, v);
              ++n;
            }
          // The divisor is the number of input cells covered, not the window area. With same
          // padding, a 2x2 window at stride 2 over a 3x3 input covers a single cell in the last
          // corner, so n is 1 there.
          out.values[o.at(b, y, xx, c)] = activate(average ? static_cast<float>(sum / n) : best, p.activation);
        }
  return out;
}

// Broadcasts by aligning shapes at their last axis: the shorter one gets leading ones, so {3}
// against {2, 3} is treated as {1, 3}.
Tensor binary(const Tensor& a, const Tensor& b, const OpParams& p, bool multiply) {
  const size_t rank = std::max(a.shape.size(), b.shape.size());
  auto padded = [&](const std::vector<int32_t>& s) {
    std::vector<int32_t> r(rank - s.size(), 1);
    r.insert(r.end(), s.begin(), s.end());
    return r;
  };
  const auto sa = padded(a.shape), sb = padded(b.shape);
  Tensor out;
  // Taking the larger size is right only if the two sizes match or one of them is 1; this is a
  // precondition and is not checked.
  for (size_t i = 0; i < rank; ++i) out.shape.push_back(std::max(sa[i], sb[i]));
  out.values.resize(count(out.shape));
  std::vector<int32_t> idx(rank, 0);
  for (size_t e = 0; e < out.values.size(); ++e) {
    // Splits the flat output index into coordinates, last axis first, then rebuilds an index for
    // each operand. An axis of size 1 uses coordinate 0, which repeats its value. For output {2,
    // 3}, e = 4 gives coordinates (1, 1), so an operand of shape {1, 3} is read at 0 * 3 + 1 = 1.
    size_t rem = e, ia = 0, ib = 0;
    for (size_t k = rank; k-- > 0;) {
      idx[k] = static_cast<int32_t>(rem % static_cast<size_t>(out.shape[k]));
      rem /= static_cast<size_t>(out.shape[k]);
    }
    for (size_t k = 0; k < rank; ++k) {
      ia = ia * static_cast<size_t>(sa[k]) + static_cast<size_t>(sa[k] == 1 ? 0 : idx[k]);
      ib = ib * static_cast<size_t>(sb[k]) + static_cast<size_t>(sb[k] == 1 ? 0 : idx[k]);
    }
    const float v = multiply ? a.values[ia] * b.values[ib] : a.values[ia] + b.values[ib];
    out.values[e] = activate(v, p.activation);
  }
  return out;
}

Tensor mean(const Tensor& x, const std::vector<int32_t>& axesIn, bool keepDims) {
  const int rank = static_cast<int>(x.shape.size());
  std::vector<bool> reduced(static_cast<size_t>(rank), false);
  // Negative axes count from the end, so -1 with rank 4 is axis 3. Using flags makes a repeated
  // axis harmless.
  for (int32_t a : axesIn) reduced[static_cast<size_t>(a < 0 ? a + rank : a)] = true;
  Tensor out;
  std::vector<int32_t> kept;  // output shape with ones in place of reduced axes
  for (int k = 0; k < rank; ++k) {
    kept.push_back(reduced[static_cast<size_t>(k)] ? 1 : x.shape[static_cast<size_t>(k)]);
    if (!reduced[static_cast<size_t>(k)] || keepDims) out.shape.push_back(kept.back());
  }
  std::vector<double> sums(count(kept), 0.0);
  for (size_t e = 0; e < x.values.size(); ++e) {
    size_t rem = e, oi = 0, stride = 1;
    for (int k = rank - 1; k >= 0; --k) {
      const size_t i = rem % static_cast<size_t>(x.shape[static_cast<size_t>(k)]);
      rem /= static_cast<size_t>(x.shape[static_cast<size_t>(k)]);
      // Input cells that differ only along reduced axes get the same oi and so add into one sum.
      // The stride grows by the kept size, which is 1 for a reduced axis.
      if (!reduced[static_cast<size_t>(k)]) oi += i * stride;
      stride *= static_cast<size_t>(kept[static_cast<size_t>(k)]);
    }
    sums[oi] += x.values[e];
  }
  // Number of inputs behind each output: shape {2, 3, 4} reduced over axis 1 gives 24 / 8 = 3.
  const double n = static_cast<double>(x.values.size()) / static_cast<double>(sums.size());
  for (double s : sums) out.values.push_back(static_cast<float>(s / n));
  return out;
}

// `pads` holds a before and after pair per axis, in axis order. The output starts as zeros and
// each input value is copied to its shifted place: for shape {2} and pads {1, 2} the output has 5
// values and the input lands at 1 and 2.
Tensor pad(const Tensor& x, const std::vector<int32_t>& pads) {
  const size_t rank = x.shape.size();
  Tensor out;
  for (size_t k = 0; k < rank; ++k) out.shape.push_back(x.shape[k] + pads[2 * k] + pads[2 * k + 1]);
  out.values.assign(count(out.shape), 0.0f);
  for (size_t e = 0; e < x.values.size(); ++e) {
    size_t rem = e, oi = 0, stride = 1;
    for (size_t k = rank; k-- > 0;) {
      const size_t i = rem % static_cast<size_t>(x.shape[k]);
      rem /= static_cast<size_t>(x.shape[k]);
      oi += (i + static_cast<size_t>(pads[2 * k])) * stride;
      // The stride follows the padded shape, because oi indexes the output while rem is split by
      // the input shape.
      stride *= static_cast<size_t>(out.shape[k]);
    }
    out.values[oi] = x.values[e];
  }
  return out;
}

// Needs at least one input, and the inputs must agree on the axes other than `axis`; the output
// takes those sizes from the first.
Tensor concat(const std::vector<const Tensor*>& xs, int axis, int8_t act) {
  const int rank = static_cast<int>(xs[0]->shape.size());
  if (axis < 0) axis += rank;
  Tensor out;
  out.shape = xs[0]->shape;
  out.shape[static_cast<size_t>(axis)] = 0;
  for (auto* x : xs) out.shape[static_cast<size_t>(axis)] += x->shape[static_cast<size_t>(axis)];
  size_t outer = 1;
  for (int k = 0; k < axis; ++k) outer *= static_cast<size_t>(out.shape[static_cast<size_t>(k)]);
  for (size_t o = 0; o < outer; ++o)
    for (auto* x : xs) {
      // A chunk is what one input contributes for one position of the axes before `axis`. Joining
      // {2, 3} and {2, 1} on axis 1 gives outer 2 and chunks of 3 and 1, so each output row is
      // three values followed by one.
      const size_t chunk = x->values.size() / outer;
      for (size_t i = 0; i < chunk; ++i) out.values.push_back(activate(x->values[o * chunk + i], act));
    }
  return out;
}

// Regroups the input into rows of `depth` values whatever its rank: {2, 2, 3} with depth 6 gives 2
// rows. With keepNumDims the leading axes stay in the shape, so the input's last axis must then
// equal depth for shape and value count to agree.
Tensor fullyConnected(const Tensor& x, const Tensor& w, const Tensor* bias, const OpParams& p) {
  const int units = w.shape[0], depth = w.shape[1];
  const size_t batch = x.values.size() / static_cast<size_t>(depth);
  Tensor out;
  if (p.keepNumDims) {
    out.shape = x.shape;
    out.shape.back() = units;
  } else {
    out.shape = {static_cast<int32_t>(batch), units};
  }
  for (size_t b = 0; b < batch; ++b)
    for (int u = 0; u < units; ++u) {
      double sum = bias ? bias->values[static_cast<size_t>(u)] : 0.0;
      for (int d = 0; d < depth; ++d)
        sum += static_cast<double>(x.values[b * static_cast<size_t>(depth) + static_cast<size_t>(d)]) *
               w.values[static_cast<size_t>(u) * static_cast<size_t>(depth) + static_cast<size_t>(d)];
      out.values.push_back(activate(static_cast<float>(sum), p.activation));
    }
  return out;
}

Tensor softmax(const Tensor& x, float beta) {
  Tensor out{x.shape, std::vector<float>(x.values.size())};
  const size_t depth = static_cast<size_t>(x.shape.back());
  for (size_t r = 0; r < x.values.size() / depth; ++r) {
    // Subtracting the largest scaled value makes the top exponent 0, so exp cannot overflow and
    // the sum is at least 1 for finite input. Two values of 1000 give 0.5 each, where exp(1000)
    // would be infinite. The maximum is taken after scaling by beta, so it also holds for a
    // negative beta.
    double top = -INFINITY, sum = 0.0;
    for (size_t i = 0; i < depth; ++i) top = std::max(top, static_cast<double>(beta) * x.values[r * depth + i]);
    for (size_t i = 0; i < depth; ++i) sum += std::exp(static_cast<double>(beta) * x.values[r * depth + i] - top);
    for (size_t i = 0; i < depth; ++i)
      out.values[r * depth + i] =
          static_cast<float>(std::exp(static_cast<double>(beta) * x.values[r * depth + i] - top) / sum);
  }
  return out;
}

// Source coordinate of output pixel `o` along one axis, clamped into the input.
void sourceCoordinate(int o, int in, int out, bool alignCorners, bool halfPixel, int* lo, int* hi, float* frac) {
  // alignCorners maps the last output pixel onto the last input pixel: in 3, out 5 gives 2 / 4 =
  // 0.5 instead of 3 / 5. A single output pixel takes the other formula, which avoids dividing by
  // zero.
  const float scale = (alignCorners && out > 1) ? static_cast<float>(in - 1) / static_cast<float>(out - 1)
                                                : static_cast<float>(in) / static_cast<float>(out);
  float s = halfPixel ? (static_cast<float>(o) + 0.5f) * scale - 0.5f : static_cast<float>(o) * scale;
  // Half-pixel centers can fall outside the input: in 2, out 4, o = 0 gives 0.5 * 0.5 - 0.5 =
  // -0.25, clamped to 0. At the far edge lo and hi are the same pixel and frac is 0.
  s = std::min(std::max(s, 0.0f), static_cast<float>(in - 1));
  *lo = static_cast<int>(std::floor(s));
  *hi = std::min(*lo + 1, in - 1);
  *frac = s - static_cast<float>(*lo);
}

Tensor resizeBilinear(const Tensor& x, int oh, int ow, const OpParams& p) {
  const Nhwc in(x.shape);
  Tensor out{{in.n, oh, ow, in.c}, {}};
  out.values.resize(count(out.shape));
  const Nhwc o(out.shape);
  for (int b = 0; b < in.n; ++b)
    for (int y = 0; y < oh; ++y) {
      int y0, y1;
      float fy;
      sourceCoordinate(y, in.h, oh, p.alignCorners, p.halfPixelCenters, &y0, &y1, &fy);
      for (int xx = 0; xx < ow; ++xx) {
        int x0, x1;
        float fx;
        sourceCoordinate(xx, in.w, ow, p.alignCorners, p.halfPixelCenters, &x0, &x1, &fx);
        for (int c = 0; c < in.c; ++c) {
          // Blends along x within the two source rows first, then between the rows along y.
          const float top = x.values[in.at(b, y0, x0, c)] * (1 - fx) + x.values[in.at(b, y0, x1, c)] * fx;
          const float bottom = x.values[in.at(b, y1, x0, c)] * (1 - fx) + x.values[in.at(b, y1, x1, c)] * fx;
          out.values[o.at(b, y, xx, c)] = top * (1 - fy) + bottom * fy;
        }
      }
    }
  return out;
}

// Works on a copy of the input. A code without a case returns that copy unchanged, and `run` sends
// operators it does not list here.
Tensor unary(const Tensor& x, int32_t code) {
  Tensor out = x;
  for (float& v : out.values) {
    switch (code) {
      case f::kRelu: v = std::max(v, 0.0f); break;
      case f::kRelu6: v = std::min(std::max(v, 0.0f), 6.0f); break;
      case f::kReluN1To1: v = std::min(std::max(v, -1.0f), 1.0f); break;
      case f::kLogistic: v = static_cast<float>(1.0 / (1.0 + std::exp(-static_cast<double>(v)))); break;
      // Gives 0 up to -3 and v itself from 3 on; in between, v = -1 gives -1 * 2 / 6, about
      // -0.333.
      case f::kHardSwish: v = v * std::min(std::max(v + 3.0f, 0.0f), 6.0f) / 6.0f; break;
      default: break;
    }
  }
  return out;
}

}  // namespace

float halfBitsToFloat(uint16_t h) {
  const int sign = (h >> 15) ? -1 : 1;
  const int exponent = (h >> 10) & 0x1f;
  const int mantissa = h & 0x3ff;
  // Zero and subnormals have no implicit leading bit. Multiplying by the sign in floating point
  // keeps negative zero.
  if (exponent == 0) return static_cast<float>(sign * std::ldexp(mantissa, -24));
  if (exponent == 31) return mantissa ? NAN : sign * INFINITY;
  // Puts the implicit bit back as 1024, and the 25 joins the exponent bias of 15 with the 10
  // mantissa bits. 0x3c00 has exponent 15 and mantissa 0, giving 1024 * 2^-10 = 1.
  return static_cast<float>(sign * std::ldexp(1024 + mantissa, exponent - 25));
}

// `in` and `ints` are both indexed by operand position, so ints[1] holds the axes, pads or target
// size of the second operand.
std::vector<int32_t> outputShape(int32_t code, const OpParams& p, const std::vector<std::vector<int32_t>>& in,
                                 const std::vector<std::vector<int32_t>>& ints) {
  switch (code) {
    case f::kConv2D:
    case f::kDepthwiseConv2D: {
      const auto& x = in[0];
      const auto& w = in[1];
      return {x[0], windowOut(x[1], w[1], p.strideH, p.dilationH, p.padding),
              windowOut(x[2], w[2], p.strideW, p.dilationW, p.padding), code == f::kConv2D ? w[0] : w[3]};
    }
    case f::kAveragePool2D:
    case f::kMaxPool2D: {
      const auto& x = in[0];
      return {x[0], windowOut(x[1], p.filterH, p.strideH, 1, p.padding),
              windowOut(x[2], p.filterW, p.strideW, 1, p.padding), x[3]};
    }
    case f::kAdd:
    case f::kMul: {
      // Runs the kernel on zero-filled tensors just to reuse its shape rule; addition and
      // multiplication broadcast alike, so the flag does not matter.
      Tensor a{in[0], std::vector<float>(count(in[0]))}, b{in[1], std::vector<float>(count(in[1]))};
      return binary(a, b, p, false).shape;
    }
    case f::kMean: return mean(Tensor{in[0], std::vector<float>(count(in[0]))}, ints[1], p.keepDims).shape;
    case f::kPad: {
      std::vector<int32_t> s;
      for (size_t k = 0; k < in[0].size(); ++k) s.push_back(in[0][k] + ints[1][2 * k] + ints[1][2 * k + 1]);
      return s;
    }
    case f::kConcatenation: {
      std::vector<int32_t> s = in[0];
      const int axis = p.axis < 0 ? p.axis + static_cast<int>(s.size()) : p.axis;
      s[static_cast<size_t>(axis)] = 0;
      for (const auto& x : in) s[static_cast<size_t>(axis)] += x[static_cast<size_t>(axis)];
      return s;
    }
    case f::kFullyConnected: {
      if (p.keepNumDims) {
        std::vector<int32_t> s = in[0];
        s.back() = in[1][0];
        return s;
      }
      return {static_cast<int32_t>(count(in[0]) / static_cast<size_t>(in[1][1])), in[1][0]};
    }
    case f::kResizeBilinear: return {in[0][0], ints[1][0], ints[1][1], in[0][3]};
    default: return in[0];
  }
}

std::vector<Tensor> run(const ModelDef& model, const std::vector<Tensor>& inputs) {
  std::map<int, Tensor> values;
  std::map<int, std::vector<int32_t>> ints;
  for (size_t i = 0; i < model.tensors.size(); ++i) {
    const TensorDef& t = model.tensors[i];
    // A tensor with no constant data is left out of the map and gets its value later, as a model
    // input or an operator's output.
    if (t.buffer == 0 || t.buffer >= model.buffers.size() || model.buffers[t.buffer].empty()) continue;
    const auto& bytes = model.buffers[t.buffer];
    Tensor v{t.shape, {}};
    if (t.type == f::kFloat32) {
      v.values.resize(bytes.size() / 4);
      std::memcpy(v.values.data(), bytes.data(), bytes.size());
    } else if (t.type == f::kFloat16) {
      // Half floats are stored low byte first: bytes 0x00, 0x3c form 0x3c00, which is 1.0.
      for (size_t e = 0; e + 1 < bytes.size(); e += 2)
        v.values.push_back(halfBitsToFloat(static_cast<uint16_t>(bytes[e] | (bytes[e + 1] << 8))));
    } else if (t.type == f::kInt32) {
      std::vector<int32_t> iv(bytes.size() / 4);
      std::memcpy(iv.data(), bytes.data(), bytes.size());
      // Kept apart from the float values because they are operator arguments such as axes, pads
      // and sizes; looking one up through `in` throws.
      ints[static_cast<int>(i)] = iv;
      continue;
    }
    values[static_cast<int>(i)] = v;
  }
  // `at` throws when fewer inputs are passed than the model declares.
  for (size_t i = 0; i < model.inputs.size(); ++i) values[model.inputs[i]] = inputs.at(i);

  for (const OperatorDef& op : model.operators) {
    auto in = [&](size_t k) -> const Tensor& { return values.at(op.inputs.at(k)); };
    // The bias counts as absent when the operand list is too short or its index is negative; the
    // kernels then start their sums at 0.
    auto optional = [&](size_t k) -> const Tensor* {
      return k < op.inputs.size() && op.inputs[k] >= 0 ? &values.at(op.inputs[k]) : nullptr;
    };
    const OpParams& p = op.params;
    Tensor out;
    switch (op.builtinCode) {
      // Half-float constants were already widened while loading, so a copy is enough.
      case f::kDequantize: out = in(0); break;
      case f::kConv2D: out = conv(in(0), in(1), optional(2), p, false); break;
      case f::kDepthwiseConv2D: out = conv(in(0), in(1), optional(2), p, true); break;
      case f::kAveragePool2D: out = pool(in(0), p, true); break;
      case f::kMaxPool2D: out = pool(in(0), p, false); break;
      case f::kAdd: out = binary(in(0), in(1), p, false); break;
      case f::kMul: out = binary(in(0), in(1), p, true); break;
      case f::kMean: out = mean(in(0), ints.at(op.inputs[1]), p.keepDims); break;
      case f::kPad: out = pad(in(0), ints.at(op.inputs[1])); break;
      // The target shape comes from the output tensor's definition in the model; a shape operand
      // is not read.
      case f::kReshape: out = Tensor{model.tensors[static_cast<size_t>(op.outputs[0])].shape, in(0).values}; break;
      case f::kConcatenation: {
        std::vector<const Tensor*> xs;
        // These pointers refer to map entries and stay valid because nothing is stored in `values`
        // until the kernel has returned.
        for (size_t k = 0; k < op.inputs.size(); ++k) xs.push_back(&in(k));
        out = concat(xs, p.axis, p.activation);
        break;
      }
      case f::kFullyConnected: out = fullyConnected(in(0), in(1), optional(2), p); break;
      case f::kSoftmax: out = softmax(in(0), p.beta); break;
      case f::kResizeBilinear: {
        const auto& size = ints.at(op.inputs[1]);
        out = resizeBilinear(in(0), size[0], size[1], p);
        break;
      }
      default: out = unary(in(0), op.builtinCode); break;
    }
    values[op.outputs[0]] = std::move(out);
  }
  std::vector<Tensor> outputs;
  for (int32_t o : model.outputs) outputs.push_back(values.at(o));
  return outputs;
}

}  // namespace nnrt::reference
