#!/usr/bin/env bash
# Builds the vision, back-end client, model and component tests with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ and runs them: a read or write past a buffer or
# past a vector's size (_GLIBCXX_SANITIZE_VECTOR), a use after free, a leak, and any undefined
# behaviour fail the test that met it. Only these tests and what they need are built; test
# programs named as arguments (e.g. test_vision_core) are built and run instead.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS="${JOBS:-$(nproc)}"
BUILD_DIR="${ASAN_BUILD_DIR:-build-asan}"
TESTS=(test_vision_runtime test_vision_core test_vision_sdk test_api_models test_apis test_components test_helpers)
if (($#)); then TESTS=("$@"); fi
SANITIZE="-fsanitize=address,undefined -fno-sanitize-recover=undefined"
# -O1: the instrumented vector kernels build several times faster than at -O2.
FLAGS="$SANITIZE -O1 -fno-omit-frame-pointer -D_GLIBCXX_SANITIZE_VECTOR -g1"
source scripts/ccache-launcher.sh
# A build type of its own, so that only these flags apply.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Sanitized "${LAUNCHER[@]}" -DEKYC_GTEST_FROM_SOURCE=ON \
  -DCMAKE_C_FLAGS="$FLAGS" -DCMAKE_CXX_FLAGS="$FLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="$SANITIZE" -DCMAKE_SHARED_LINKER_FLAGS="$SANITIZE"
cmake --build "$BUILD_DIR" -j "$JOBS" --target "${TESTS[@]}"
# Debian's web engine deletes with a mismatched size inside its own library when a page goes.
export ASAN_OPTIONS="${ASAN_OPTIONS:-new_delete_type_mismatch=0:detect_stack_use_after_return=1:strict_string_checks=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/scripts/sanitizer-leaks.supp}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
# The endless answers' child runs under an address-space limit, which a sanitized process,
# with its shadow memory reserved up front, can't start in: it is left to the plain build.
export GTEST_FILTER="${GTEST_FILTER:--Kinds/EndlessAnswerTest.*}"
export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_DISABLE_SANDBOX=1
pattern="^($(IFS='|'; echo "${TESTS[*]}"))(\\.[a-z0-9_]+)?\$"
cd "$BUILD_DIR"
ctest --output-on-failure -j "$JOBS" -R "$pattern"
