#!/usr/bin/env bash
# Installs what is missing, builds, starts the simulated back end and shows the module
# in the desktop host (390 x 844) with the simulated camera.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
exec build/bin/ekyc-host --config tools/host/sample_config.json "$@"
