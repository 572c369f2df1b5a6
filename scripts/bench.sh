#!/usr/bin/env bash
# Installs what is missing, builds, and runs the vision benchmark pinned to one core (BENCH_CORE);
# its arguments go to the benchmark: --target avx2 measures that target, --steps the steps.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
exec taskset -c "${BENCH_CORE:-1}" build/bin/vision_bench --benchmark_min_time=0.5 "$@"
