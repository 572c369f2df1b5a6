#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include <cstring>

#include "core_test_support.h"

namespace vision::testing {

Picture readPng(const std::string& path) {
  int w = 0, h = 0, channels = 0;
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
  if (!data) return {};
  Picture p;
  p.width = w;
  p.height = h;
  p.pixels.resize(static_cast<size_t>(w) * h);
  std::memcpy(p.pixels.data(), data, p.pixels.size() * 4);  // R, G, B, A in memory order: our layout
  stbi_image_free(data);
  return p;
}

}  // namespace vision::testing
