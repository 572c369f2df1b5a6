#include "core/frame_conversion_fast.h"
#include "runtime/cpu_features.h"

#if defined(__x86_64__)
// GCC 12 warns inside its own intrinsics (an undefined vector they start from); the vectors never
// cross a function boundary that is not compiled for AVX-512.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wpsabi"
#include <immintrin.h>

#define AVX512_TARGET __attribute__((target("avx512f,avx512bw,avx512vl")))
#define AVX512_INLINE AVX512_TARGET inline __attribute__((always_inline))

namespace vision::fast {

namespace {

// A frame is converted in blocks of 16 rows by 64 columns into a buffer that stays in L1, then
// written out 16 x 16 pixels at a time, turned in registers. Rows and columns beyond the last
// whole block take the portable path.
constexpr int kRows = 16;
constexpr int kCols = 64;

struct Block {
  alignas(64) uint32_t px[kRows][kCols];
};

// Chroma offsets of 16 samples (see portable::chromaOffsets), as 32-bit lanes.
struct Offsets {
  __m512i r, g, b;
};

AVX512_INLINE Offsets offsetsOf(__m512i u, __m512i v) {
  const __m512i r = _mm512_srai_epi32(_mm512_add_epi32(_mm512_mullo_epi32(v, _mm512_set1_epi32(1436)),
                                                       _mm512_set1_epi32(-179 * 1024 + 512)),
                                      10);
  const __m512i g = _mm512_srai_epi32(
      _mm512_sub_epi32(_mm512_set1_epi32(135 * 131072 + 65536),
                       _mm512_add_epi32(_mm512_mullo_epi32(u, _mm512_set1_epi32(46549)),
                                        _mm512_mullo_epi32(v, _mm512_set1_epi32(93604)))),
      17);
  const __m512i b = _mm512_srai_epi32(_mm512_add_epi32(_mm512_mullo_epi32(u, _mm512_set1_epi32(1814)),
                                                       _mm512_set1_epi32(-227 * 1024 + 512)),
                                      10);
  return {r, g, b};
}

// 16 chroma samples, `pixelStride` bytes apart (1 or 2), without reading past the last one.
AVX512_INLINE __m512i loadChroma(const uint8_t* p, ptrdiff_t pixelStride) {
  if (pixelStride == 1) return _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  const __m256i pairs = _mm256_maskz_loadu_epi8(0x7FFFFFFFu, p);  // 31 bytes: the last sample is the 31st
  return _mm512_and_si512(_mm512_cvtepu16_epi32(pairs), _mm512_set1_epi32(0xFF));
}

AVX512_INLINE __m512i channel(__m512i y, __m512i offset) {
  return _mm512_min_epi32(_mm512_max_epi32(_mm512_add_epi32(y, offset), _mm512_setzero_si512()), _mm512_set1_epi32(255));
}

AVX512_INLINE __m512i pixels(__m512i y, __m512i r, __m512i g, __m512i b) {
  const __m512i rgb = _mm512_ternarylogic_epi32(channel(y, r), _mm512_slli_epi32(channel(y, g), 8),
                                                _mm512_slli_epi32(channel(y, b), 16), 0xFE);  // a | b | c
  return _mm512_or_si512(rgb, _mm512_set1_epi32(static_cast<int>(0xFF000000u)));
}

// A fresh frame is in memory, not in the caches, and a block reads 24 rows at once: more streams
// than the hardware prefetcher follows. The block two ahead is asked for while this one is converted.
constexpr int kPrefetchAhead = 2 * kCols;

AVX512_INLINE void prefetchAhead(const YuvLayout& l, int x0, int y0) {
  const int x = x0 + kPrefetchAhead;
  for (int r = 0; r < kRows; ++r)
    _mm_prefetch(reinterpret_cast<const char*>(l.luma + static_cast<ptrdiff_t>(y0 + r) * l.lumaStride + x), _MM_HINT_T0);
  for (int cr = 0; cr < kRows / 2; ++cr) {
    const ptrdiff_t at = l.chromaStride * (y0 / 2 + cr) + l.pixelStride * (x / 2);
    _mm_prefetch(reinterpret_cast<const char*>(l.us + at), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(l.vs + at), _MM_HINT_T0);
  }
}

// Rows y0 .. y0 + 15 (y0 even), columns x0 .. x0 + 63 (x0 even) of the frame into `block`.
AVX512_TARGET void convertBlock(const YuvLayout& l, int x0, int y0, Block& block) {
  prefetchAhead(l, x0, y0);
  const __m512i lowHalf = _mm512_set_epi32(7, 7, 6, 6, 5, 5, 4, 4, 3, 3, 2, 2, 1, 1, 0, 0);
  const __m512i highHalf = _mm512_set_epi32(15, 15, 14, 14, 13, 13, 12, 12, 11, 11, 10, 10, 9, 9, 8, 8);
  for (int cr = 0; cr < kRows / 2; ++cr) {
    const int y = y0 + 2 * cr;
    const ptrdiff_t chromaRow = l.chromaStride * (y / 2);
    for (int cx = 0; cx < kCols; cx += 32) {
      const ptrdiff_t c = l.pixelStride * ((x0 + cx) / 2);
      const Offsets o = offsetsOf(loadChroma(l.us + chromaRow + c, l.pixelStride),
                                  loadChroma(l.vs + chromaRow + c, l.pixelStride));
      const Offsets lo{_mm512_permutexvar_epi32(lowHalf, o.r), _mm512_permutexvar_epi32(lowHalf, o.g),
                       _mm512_permutexvar_epi32(lowHalf, o.b)};
      const Offsets hi{_mm512_permutexvar_epi32(highHalf, o.r), _mm512_permutexvar_epi32(highHalf, o.g),
                       _mm512_permutexvar_epi32(highHalf, o.b)};
      for (int dy = 0; dy < 2; ++dy) {
        const uint8_t* luma = l.luma + static_cast<ptrdiff_t>(y + dy) * l.lumaStride + x0 + cx;
        const __m512i y0v = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(luma)));
        const __m512i y1v = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(luma + 16)));
        _mm512_store_si512(&block.px[2 * cr + dy][cx], pixels(y0v, lo.r, lo.g, lo.b));
        _mm512_store_si512(&block.px[2 * cr + dy][cx + 16], pixels(y1v, hi.r, hi.g, hi.b));
      }
    }
  }
}

// Row i of the result is column i of the 16 x 16 pixels in `r`.
AVX512_INLINE void transpose16(__m512i r[16]) {
  __m512i t[16], u[16];
#pragma GCC unroll 16
  for (int i = 0; i < 16; i += 2) {
    t[i] = _mm512_unpacklo_epi32(r[i], r[i + 1]);
    t[i + 1] = _mm512_unpackhi_epi32(r[i], r[i + 1]);
  }
#pragma GCC unroll 16
  for (int i = 0; i < 16; i += 4) {
    u[i] = _mm512_unpacklo_epi64(t[i], t[i + 2]);
    u[i + 1] = _mm512_unpackhi_epi64(t[i], t[i + 2]);
    u[i + 2] = _mm512_unpacklo_epi64(t[i + 1], t[i + 3]);
    u[i + 3] = _mm512_unpackhi_epi64(t[i + 1], t[i + 3]);
  }
  // u[4q + k], lane l: rows 4q .. 4q + 3 of column 4l + k.
  __m512i v[16];
#pragma GCC unroll 4
  for (int k = 0; k < 4; ++k) {
    v[k] = _mm512_shuffle_i32x4(u[k], u[4 + k], 0x88);
    v[4 + k] = _mm512_shuffle_i32x4(u[k], u[4 + k], 0xDD);
    v[8 + k] = _mm512_shuffle_i32x4(u[8 + k], u[12 + k], 0x88);
    v[12 + k] = _mm512_shuffle_i32x4(u[8 + k], u[12 + k], 0xDD);
  }
#pragma GCC unroll 4
  for (int k = 0; k < 4; ++k) {
    r[k] = _mm512_shuffle_i32x4(v[k], v[8 + k], 0x88);
    r[8 + k] = _mm512_shuffle_i32x4(v[k], v[8 + k], 0xDD);
    r[4 + k] = _mm512_shuffle_i32x4(v[4 + k], v[12 + k], 0x88);
    r[12 + k] = _mm512_shuffle_i32x4(v[4 + k], v[12 + k], 0xDD);
  }
}

// A whole cache line of the picture goes straight to memory: the picture is larger than the
// caches, and this spares reading each line before writing it.
AVX512_INLINE void store(uint32_t* dst, __m512i v) {
  if ((reinterpret_cast<uintptr_t>(dst) & 63) == 0) _mm512_stream_si512(reinterpret_cast<__m512i*>(dst), v);
  else _mm512_storeu_si512(dst, v);
}

// Writes the 16 x 16 pixels at (x0, y0) of a w x h picture, rows `stride` apart in `src`, to
// their places after `turns` quarter turns.
AVX512_INLINE void placeTile(const uint32_t* src, ptrdiff_t stride, int x0, int y0, int w, int h, int turns,
                                    const PixelsSpan& out) {
  __m512i r[16];
  if (turns == 2) {
    const __m512i reverse = _mm512_set_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    for (int i = 0; i < 16; ++i)
      _mm512_storeu_si512(out.row(h - 1 - (y0 + i)) + (w - 16 - x0),
                          _mm512_permutexvar_epi32(reverse, _mm512_loadu_si512(src + i * stride)));
    return;
  }
  if (turns == 0) {
    for (int i = 0; i < 16; ++i) _mm512_storeu_si512(out.row(y0 + i) + x0, _mm512_loadu_si512(src + i * stride));
    return;
  }
  // A quarter turn clockwise reads the rows bottom up; three quarters top down.
#pragma GCC unroll 16
  for (int i = 0; i < 16; ++i) r[i] = _mm512_loadu_si512(src + (turns == 1 ? 15 - i : i) * stride);
  transpose16(r);
#pragma GCC unroll 16
  for (int c = 0; c < 16; ++c) {
    uint32_t* dst = turns == 1 ? out.row(x0 + c) + (h - 16 - y0) : out.row(w - 1 - (x0 + c)) + y0;
    store(dst, r[c]);
  }
}

}  // namespace

AVX512_TARGET bool convertYuv(const YuvLayout& l, int turns, const PixelsSpan& out) {
  if (!nnrt::avx512Allowed() || (l.pixelStride != 1 && l.pixelStride != 2)) return false;
  const int fullRows = l.h / kRows * kRows;
  const int fullCols = l.w / kCols * kCols;
  Block block;
  for (int y0 = 0; y0 < fullRows; y0 += kRows)
    for (int x0 = 0; x0 < fullCols; x0 += kCols) {
      convertBlock(l, x0, y0, block);
      for (int tx = 0; tx < kCols; tx += 16) placeTile(&block.px[0][tx], kCols, x0 + tx, y0, l.w, l.h, turns, out);
    }
  _mm_sfence();
  if (fullCols < l.w) portable::convertRect(l, turns, out, fullCols, 0, l.w - fullCols, fullRows);
  if (fullRows < l.h) portable::convertRect(l, turns, out, 0, fullRows, l.w, l.h - fullRows);
  return true;
}

AVX512_TARGET bool convertBgra(const uint8_t* bytes, ptrdiff_t rowBytes, int w, int h, const PixelsSpan& out) {
  if (!nnrt::avx512Allowed()) return false;
  const __m512i order = _mm512_broadcast_i32x4(_mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15));
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = bytes + static_cast<ptrdiff_t>(y) * rowBytes;
    uint32_t* dst = out.row(y);
    for (int x = 0; x < w; x += 16) {
      const __mmask16 m = w - x >= 16 ? static_cast<__mmask16>(0xFFFF) : static_cast<__mmask16>((1u << (w - x)) - 1);
      const __m512i p = _mm512_maskz_loadu_epi32(m, row + 4 * x);
      _mm512_mask_storeu_epi32(dst + x, m, _mm512_shuffle_epi8(p, order));
    }
  }
  return true;
}

AVX512_TARGET bool rotatePixels(const PixelsView& s, int turns, const PixelsSpan& out) {
  if (!nnrt::avx512Allowed()) return false;
  const int fullRows = s.height / 16 * 16;
  const int fullCols = s.width / 16 * 16;
  for (int y0 = 0; y0 < fullRows; y0 += 16)
    for (int x0 = 0; x0 < fullCols; x0 += 16) placeTile(s.row(y0) + x0, s.stride, x0, y0, s.width, s.height, turns, out);
  for (int y = 0; y < s.height; ++y) {
    const int x0 = y < fullRows ? fullCols : 0;
    portable::placeTurned(s.row(y) + x0, x0, s.width - x0, y, s.width, s.height, turns, out);
  }
  return true;
}

}  // namespace vision::fast

#else

namespace vision::fast {

bool convertYuv(const YuvLayout&, int, const PixelsSpan&) { return false; }
bool convertBgra(const uint8_t*, ptrdiff_t, int, int, const PixelsSpan&) { return false; }
bool rotatePixels(const PixelsView&, int, const PixelsSpan&) { return false; }

}  // namespace vision::fast

#endif
