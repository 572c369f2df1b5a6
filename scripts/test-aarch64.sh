#!/usr/bin/env bash
# Builds the vision runtime and the SDK's Qt-free core for aarch64 (the phones' processors) with
# Debian's cross compiler, and runs their tests under qemu-user. The mutation-heavy loading tests
# run a tenth of their iterations there; speed under emulation means nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS="${JOBS:-$(nproc)}"
BUILD_DIR="${AARCH64_BUILD_DIR:-build-aarch64}"
SYSROOT="${EKYC_AARCH64_SYSROOT:-/opt/ekyc-aarch64-sysroot}"
for tool in aarch64-linux-gnu-g++ qemu-aarch64-static; do
  command -v "$tool" >/dev/null || { echo "test-aarch64: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
grep -qw libhwy-dev "$SYSROOT/.complete" 2>/dev/null ||
  { echo "test-aarch64: the arm64 libraries in $SYSROOT are missing or lack Highway (scripts/install-deps.sh)" >&2; exit 1; }
LAUNCHER=()
if command -v ccache >/dev/null 2>&1; then
  LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/aarch64-toolchain.cmake" -DEKYC_AARCH64_SYSROOT="$SYSROOT" \
  -DEKYC_VISION_CORE_ONLY=ON -DEKYC_VISION_TEST_ENV="EKYC_TEST_ITERATION_SCALE=0.1" "${LAUNCHER[@]}"
cmake --build "$BUILD_DIR" -j "$JOBS"
cd "$BUILD_DIR"
ctest --output-on-failure -j "$JOBS"
