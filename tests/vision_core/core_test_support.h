#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/pixels.h"

namespace vision::testing {

// A picture owning its pixels.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  PixelsView view() const { return {pixels.data(), width, height, width}; }
  PixelsSpan span() { return {pixels.data(), width, height, width}; }
};

// A PNG file as RGBA pixels; an empty picture when it cannot be read.
Picture readPng(const std::string& path);

inline std::string fixturePath(const std::string& name) { return std::string(EKYC_FIXTURES_DIR) + "/" + name; }

}  // namespace vision::testing
