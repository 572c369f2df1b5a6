#!/usr/bin/env bash
# Installs what is missing, builds, starts the simulated back end on a free port and shows
# the module in the desktop host (390 x 844) with the simulated camera.
#
#   bash scripts/run.sh [HOST OPTIONS]          the window on this machine's display
#   bash scripts/run.sh --vnc [HOST OPTIONS]    no display needed: the window served over VNC
#                                               on 127.0.0.1:5900 only (Xvfb and x11vnc)
#   bash scripts/run.sh --journey DIR           no display needed: the whole onboarding journey scripted
#                                               offscreen (tests/journeys/whole_journey_script.jsonl), a
#                                               screenshot of every screen written to DIR/screenshots/journey
#
# Host options go to ekyc-host (e.g. --platform ios, --offscreen --script FILE).
set -euo pipefail

mode=window
journey_dir=""
case "${1:-}" in
  --vnc) mode=vnc; shift ;;
  --journey)
    mode=journey
    if [ -z "${2:-}" ]; then
      echo "run: --journey needs the folder to write the screenshots to, e.g. --journey out/journey" >&2
      exit 2
    fi
    journey_dir="$(realpath -m -- "$2")"
    shift 2 ;;
esac
cd "$(dirname "$0")/.."
root="$(pwd)"

# A display Qt can open: an X server whose socket or port answers, or a Wayland socket.
has_display() {
  if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    local socket="$WAYLAND_DISPLAY"
    case "$socket" in /*) ;; *) socket="${XDG_RUNTIME_DIR:-/nonexistent}/$socket" ;; esac
    [ -S "$socket" ] && return 0
  fi
  local display="${DISPLAY:-}" number
  [ -n "$display" ] || return 1
  number="${display#*:}"
  number="${number%%.*}"
  case "$display" in
    :*|unix:*) [ -S "/tmp/.X11-unix/X$number" ] ;;
    *) (exec 3<>"/dev/tcp/${display%%:*}/$((6000 + number))") 2>/dev/null ;;
  esac
}

# The host needs no display when it is told to run offscreen or on another Qt plugin.
wants_display=true
for a in "$@"; do
  case "$a" in --offscreen|--qt-platform|--qt-platform=*|-h|--help) wants_display=false ;; esac
done
if [ "$mode" = window ] && $wants_display && [ -z "${QT_QPA_PLATFORM:-}" ] && ! has_display; then
  echo "run: no display to show the window on (DISPLAY/WAYLAND_DISPLAY unset or not answering); without one use" \
       "'bash scripts/run.sh --vnc' (the window over VNC on 127.0.0.1:5900) or" \
       "'bash scripts/run.sh --journey out/journey' (the scripted journey offscreen, a screenshot of every screen in out/journey)" >&2
  exit 1
fi

extra_packages=()
if [ "$mode" = vnc ]; then extra_packages=(xvfb x11vnc); fi
bash scripts/install-deps.sh "${extra_packages[@]}"
bash scripts/build.sh

log_dir="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$log_dir"
}
trap cleanup EXIT

fifo="$log_dir/backend.out"
mkfifo "$fifo"
build/bin/ekyc-backend-sim --port 0 > "$fifo" &
pids+=($!)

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
pids+=($!)

host=("$root/build/bin/ekyc-host" --backend "$backend_url")

case "$mode" in
  journey)
    # The face video needs the photograph the tests use, from the fixtures folder of the build.
    fixtures="$(sed -n 's/^EKYC_FIXTURES_DIR:[A-Z]*=//p' build/CMakeCache.txt)"
    face_photo="${fixtures:-$root/../shared/fixtures}/astronaut.png"
    if [ ! -f "$face_photo" ]; then
      echo "run: the face photograph for the face video is missing: $face_photo" >&2
      exit 1
    fi
    mkdir -p "$journey_dir"
    # The script sends its own configuration message and writes its pictures under
    # screenshots/journey/ of the working folder.
    (cd "$journey_dir" && "${host[@]}" --offscreen --camera sim --face-photo "$face_photo" \
       --script "$root/tests/journeys/whole_journey_script.jsonl" "$@")
    echo "run: the journey's screenshots are in $journey_dir/screenshots/journey" >&2
    ;;
  vnc)
    number=99
    while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
    Xvfb ":$number" -screen 0 390x844x24 -nolisten tcp > "$log_dir/xvfb.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do [ -S "/tmp/.X11-unix/X$number" ] && break; sleep 0.1; done
    # -localhost: the unauthenticated server is reachable from this machine only.
    x11vnc -display ":$number" -localhost -rfbport 5900 -forever -shared -nopw -quiet > "$log_dir/x11vnc.log" 2>&1 &
    pids+=($!)
    echo "run: the window is served over VNC on 127.0.0.1:5900 (for example: vncviewer 127.0.0.1:5900)" >&2
    DISPLAY=":$number" "${host[@]}" --config tools/host/sample_config.json "$@"
    ;;
  *)
    "${host[@]}" --config tools/host/sample_config.json "$@"
    ;;
esac
