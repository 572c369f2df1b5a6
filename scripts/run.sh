#!/usr/bin/env bash
# Installs what is missing, builds, starts the simulated back end on a free port and shows
# the module in the desktop host (390 x 844) with the simulated camera.
# Extra arguments go to ekyc-host (e.g. --platform ios, --script FILE, --offscreen).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh

log_dir="$(mktemp -d)"
fifo="$log_dir/backend.out"
mkfifo "$fifo"
build/bin/ekyc-backend-sim --port 0 > "$fifo" &
backend_pid=$!
trap 'kill "$backend_pid" 2>/dev/null || true; rm -rf "$log_dir"' EXIT

# The first line names the address; the rest (issued OTP codes) goes on to the console.
exec 3< "$fifo"
read -r first_line <&3
backend_url="$(printf '%s' "$first_line" | sed -n 's/.*"listening":"\([^"]*\)".*/\1/p')"
if [ -z "$backend_url" ]; then
  echo "run: the simulated back end did not start: $first_line" >&2
  exit 1
fi
echo "run: simulated back end at $backend_url (OTP codes are printed below)" >&2
cat <&3 >&2 &

build/bin/ekyc-host --config tools/host/sample_config.json --backend "$backend_url" "$@"
