// Writes the stand-in classifier models into the directory given as the only argument.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "runtime/standin_models.h"

namespace {
bool writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ekyc-model-gen OUTDIR\n");
    return 2;
  }
  const std::filesystem::path dir(argv[1]);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!writeFile(dir / nnrt::standin::kFaceModelFile, nnrt::standin::faceModel()) ||
      !writeFile(dir / nnrt::standin::kCardModelFile, nnrt::standin::cardModel())) {
    std::fprintf(stderr, "ekyc-model-gen: cannot write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
