#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test offscreen with ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_DISABLE_SANDBOX=1
(cd build && ctest --output-on-failure -j "${JOBS:-$(nproc)}" "$@")
# The vision, back-end client, model and component tests again, with the sanitizers.
bash scripts/test-asan.sh
# The vision library for the phones' processors, its tests under emulation.
bash scripts/test-aarch64.sh
