#include <gtest/gtest.h>

#include <random>

#include "core/frame_conversion.h"
#include "core/frame_conversion_fast.h"
#include "core_test_support.h"
#include "runtime/cpu_features.h"
#include "support/simd_targets.h"

// Frame conversion and turning: the fast path of every target and the portable twin give the same
// bytes, and every pixel follows the formula from its own luma and the chroma of its 2 x 2 block.
namespace vision {
namespace {

using testing::Picture;

// A frame of random samples; padding bytes are 0xEE and must never show.
struct Frame {
  std::vector<uint8_t> y, u, v, uv;
  YuvLayout layout;
};

// How chroma samples two bytes apart lie: in two planes of their own, or as one buffer of pairs,
// U or V first, as a camera hands them over.
enum class Pairs { kApart, kUFirst, kVFirst };

Frame randomFrame(int w, int h, int pixelStride, int lumaPadding, int chromaPadding, uint32_t seed,
                  Pairs pairs = Pairs::kApart) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  const int cw = (w + 1) / 2, ch = (h + 1) / 2;
  const int lumaStride = w + lumaPadding;
  const int chromaStride = cw * pixelStride + chromaPadding;
  Frame f;
  f.y.assign(static_cast<size_t>(lumaStride) * h, 0xEE);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) f.y[static_cast<size_t>(r * lumaStride + c)] = static_cast<uint8_t>(byte(rng));
  // Chroma two bytes a sample: U and V first fill one buffer, V one byte after U.
  std::vector<uint8_t> uv(static_cast<size_t>(chromaStride) * ch + 1, 0xEE);
  f.u.assign(static_cast<size_t>(chromaStride) * ch, 0xEE);
  f.v = f.u;
  for (int r = 0; r < ch; ++r)
    for (int c = 0; c < cw; ++c) {
      const size_t at = static_cast<size_t>(r * chromaStride + c * pixelStride);
      if (pixelStride == 1) {
        f.u[at] = static_cast<uint8_t>(byte(rng));
        f.v[at] = static_cast<uint8_t>(byte(rng));
      } else {
        uv[at] = static_cast<uint8_t>(byte(rng));
        uv[at + 1] = static_cast<uint8_t>(byte(rng));
      }
    }
  if (pixelStride != 1) {
    // The last chroma row ends at its last sample: nothing after it may be read.
    const size_t used = static_cast<size_t>(chromaStride) * (ch - 1) + static_cast<size_t>(pixelStride) * (cw - 1) + 1;
    f.u.assign(uv.begin(), uv.begin() + static_cast<std::ptrdiff_t>(used));
    f.v.assign(uv.begin() + 1, uv.begin() + 1 + static_cast<std::ptrdiff_t>(used));
    if (pairs != Pairs::kApart) {
      // One buffer, each plane a view of it that ends at its last sample.
      f.uv.resize(used + 1);
      const size_t first = pairs == Pairs::kVFirst ? 1 : 0;
      for (size_t i = 0; i < used; i += static_cast<size_t>(pixelStride)) {
        f.uv[i + first] = f.u[i];
        f.uv[i + 1 - first] = f.v[i];
      }
    }
  }
  YuvPlanes p;
  p.width = w;
  p.height = h;
  p.y = f.y.data();
  p.ySize = f.y.size();
  p.yRowBytes = lumaStride;
  p.u = f.u.data();
  p.uSize = f.u.size();
  p.v = f.v.data();
  p.vSize = f.v.size();
  if (!f.uv.empty()) {
    p.u = f.uv.data() + (pairs == Pairs::kVFirst ? 1 : 0);
    p.v = f.uv.data() + (pairs == Pairs::kVFirst ? 0 : 1);
  }
  p.chromaRowBytes = chromaStride;
  p.chromaPixelBytes = pixelStride;
  f.layout = *yuvLayout(p);
  return f;
}

Picture turnedPicture(const YuvLayout& l, int turns) {
  Picture p;
  p.width = turnedWidth(l.w, l.h, turns);
  p.height = turnedHeight(l.w, l.h, turns);
  p.pixels.assign(static_cast<size_t>(p.width) * p.height, 0x12345678u);
  return p;
}

// Pixel (x, y) of the frame, straight from the definition.
uint32_t expectedPixel(const YuvLayout& l, int x, int y) {
  const ptrdiff_t c = l.chromaStride * (y / 2) + l.pixelStride * (x / 2);
  return yuvToRgba(l.luma[y * l.lumaStride + x], l.us[c], l.vs[c]);
}

uint32_t turnedAt(const Picture& p, const YuvLayout& l, int x, int y, int turns) {
  switch (turns) {
    case 1: return p.pixels[static_cast<size_t>(x) * p.width + (l.h - 1 - y)];
    case 2: return p.pixels[static_cast<size_t>(l.h - 1 - y) * p.width + (l.w - 1 - x)];
    case 3: return p.pixels[static_cast<size_t>(l.w - 1 - x) * p.width + y];
    default: return p.pixels[static_cast<size_t>(y) * p.width + x];
  }
}

struct Layout {
  int w, h, pixelStride, lumaPadding, chromaPadding;
  Pairs pairs = Pairs::kApart;
};

// Whole blocks, ragged edges, odd sizes, planar, interleaved and padded planes. Planes of two
// bytes a sample that end at their last sample leave the last block no byte after it:
// {1280, 720}, {128, 32} read it from the byte before, {64, 16} (one block, no byte before
// either) takes the portable path.
const Layout kLayouts[] = {
    {1280, 720, 2, 0, 0}, {64, 16, 1, 0, 0},   {130, 34, 2, 6, 3}, {67, 19, 1, 1, 5},  {7, 5, 2, 0, 0},
    {1, 1, 1, 0, 0},      {128, 48, 1, 64, 0}, {33, 64, 2, 0, 2},  {128, 32, 2, 0, 0}, {64, 16, 2, 0, 0},
    {1280, 720, 2, 0, 0, Pairs::kVFirst},      {96, 80, 2, 6, 3, Pairs::kUFirst},
};

TEST(FrameConversion, EveryPixelFollowsTheFormulaOnBothPaths) {
  uint32_t seed = 1;
  for (const Layout& c : kLayouts) {
    const Frame f = randomFrame(c.w, c.h, c.pixelStride, c.lumaPadding, c.chromaPadding, seed++, c.pairs);
    for (int turns = 0; turns < 4; ++turns) {
      SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " stride " << c.pixelStride << " pairs "
                                        << static_cast<int>(c.pairs) << " turns " << turns);
      Picture portable = turnedPicture(f.layout, turns);
      portable::convertYuv(f.layout, turns, portable.span());
      size_t bad = 0;
      for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
          if (turnedAt(portable, f.layout, x, y, turns) != expectedPixel(f.layout, x, y) && ++bad <= 3)
            ADD_FAILURE() << "portable pixel " << x << "," << y;
      EXPECT_EQ(bad, 0u);
      nnrt::testing::forEachTarget([&] {
        Picture chosen = turnedPicture(f.layout, turns);
        convertYuv(f.layout, turns, chosen.span());
        EXPECT_EQ(chosen.pixels, portable.pixels);
      });
    }
  }
}

// Every pair of chroma samples once (u across, v down a 512 x 512 frame), in every way the
// planes can lie: the offsets' fixed-point arithmetic has no pair it gets wrong.
TEST(FrameConversion, EveryChromaPairGivesTheFormula) {
  for (const auto& [pixelStride, pairs] : {std::pair{1, Pairs::kApart}, std::pair{2, Pairs::kApart},
                                           std::pair{2, Pairs::kUFirst}, std::pair{2, Pairs::kVFirst}}) {
    Frame f = randomFrame(512, 512, pixelStride, 0, 0, 21, pairs);
    auto* u = const_cast<uint8_t*>(f.layout.us);
    auto* v = const_cast<uint8_t*>(f.layout.vs);
    for (int r = 0; r < 256; ++r)
      for (int c = 0; c < 256; ++c) {
        const ptrdiff_t at = f.layout.chromaStride * r + pixelStride * c;
        u[at] = static_cast<uint8_t>(c);
        v[at] = static_cast<uint8_t>(r);
      }
    for (const int turns : {0, 1}) {
      SCOPED_TRACE(::testing::Message() << "stride " << pixelStride << " pairs " << static_cast<int>(pairs)
                                        << " turns " << turns);
      nnrt::testing::forEachTarget([&] {
        Picture chosen = turnedPicture(f.layout, turns);
        convertYuv(f.layout, turns, chosen.span());
        size_t bad = 0;
        for (int y = 0; y < 512; ++y)
          for (int x = 0; x < 512; ++x)
            if (turnedAt(chosen, f.layout, x, y, turns) != expectedPixel(f.layout, x, y) && ++bad <= 3)
              ADD_FAILURE() << "pixel " << x << "," << y;
        EXPECT_EQ(bad, 0u);
      });
    }
  }
}

TEST(FrameConversion, FastPathRunsWhereTheProcessorHasIt) {
  const Frame f = randomFrame(64, 16, 1, 0, 0, 7);
  Picture p = turnedPicture(f.layout, 1);
  nnrt::testing::forEachTarget([&] { EXPECT_EQ(fast::convertYuv(f.layout, 1, p.span()), nnrt::fastPathsAllowed()); });
  {
    const nnrt::PortableScope portable(true);
    EXPECT_FALSE(fast::convertYuv(f.layout, 1, p.span()));
  }
  // Chroma samples three bytes apart are left to the portable twin.
  const Frame wide = randomFrame(64, 16, 3, 0, 0, 8);
  EXPECT_FALSE(fast::convertYuv(wide.layout, 0, p.span()));
}

TEST(FrameConversion, ShortPlanesAndBadStridesAreRefused) {
  Frame f = randomFrame(10, 6, 2, 0, 0, 9);
  YuvPlanes p{10, 6, f.y.data(), f.y.size(), 10, f.u.data(), f.u.size(), f.v.data(), f.v.size(), 10, 2};
  EXPECT_TRUE(yuvLayout(p));
  YuvPlanes shortLuma = p;
  --shortLuma.ySize;
  EXPECT_FALSE(yuvLayout(shortLuma));
  YuvPlanes shortChroma = p;
  --shortChroma.vSize;
  EXPECT_FALSE(yuvLayout(shortChroma));
  YuvPlanes noPixelStride = p;
  noPixelStride.chromaPixelBytes = 0;
  EXPECT_FALSE(yuvLayout(noPixelStride));
  YuvPlanes empty = p;
  empty.height = 0;
  EXPECT_FALSE(yuvLayout(empty));
}

TEST(FrameConversion, BgraAndRotationMatchTheirTwins) {
  std::mt19937 rng(11);
  for (const Layout& c : kLayouts) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
    const ptrdiff_t rowBytes = 4 * c.w + 4 * c.lumaPadding;
    std::vector<uint8_t> bgra(static_cast<size_t>(rowBytes) * c.h);
    for (uint8_t& b : bgra) b = static_cast<uint8_t>(rng());
    Picture portable{c.w, c.h, std::vector<uint32_t>(static_cast<size_t>(c.w) * c.h)};
    portable::convertBgra(bgra.data(), rowBytes, c.w, c.h, portable.span());
    nnrt::testing::forEachTarget([&] {
      Picture chosen{c.w, c.h, std::vector<uint32_t>(portable.pixels.size())};
      convertBgra(bgra.data(), rowBytes, c.w, c.h, chosen.span());
      EXPECT_EQ(chosen.pixels, portable.pixels);
    });
    const uint8_t* last = bgra.data() + (c.h - 1) * rowBytes + 4 * (c.w - 1);
    EXPECT_EQ(portable.pixels.back(), packRgba(last[2], last[1], last[0], last[3]));
    for (int turns = 1; turns < 4; ++turns) {
      Picture a{turnedWidth(c.w, c.h, turns), turnedHeight(c.w, c.h, turns), {}};
      a.pixels.assign(static_cast<size_t>(a.width) * a.height, 0);
      portable::rotatePixels(portable.view(), turns, a.span());
      nnrt::testing::forEachTarget([&] {
        Picture b{a.width, a.height, std::vector<uint32_t>(a.pixels.size(), 0)};
        rotatePixels(portable.view(), turns, b.span());
        EXPECT_EQ(b.pixels, a.pixels) << turns;
      });
      // The top left pixel goes to the top right corner on a quarter turn, and onwards.
      const size_t corner = turns == 1 ? static_cast<size_t>(a.width - 1)
                                       : turns == 2 ? a.pixels.size() - 1 : static_cast<size_t>(a.height - 1) * a.width;
      EXPECT_EQ(a.pixels[corner], portable.pixels[0]) << turns;
    }
  }
}

TEST(FrameConversion, QuarterTurnsOfAngles) {
  EXPECT_EQ(quarterTurns(0), 0);
  EXPECT_EQ(quarterTurns(90), 1);
  EXPECT_EQ(quarterTurns(180), 2);
  EXPECT_EQ(quarterTurns(270), 3);
  EXPECT_EQ(quarterTurns(-90), 3);
  EXPECT_EQ(quarterTurns(450), 1);
  EXPECT_EQ(quarterTurns(45), 0);
}

}  // namespace
}  // namespace vision
