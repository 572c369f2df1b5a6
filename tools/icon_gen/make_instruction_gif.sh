#!/usr/bin/env bash
# Draws the interface pictures and makes the animated liveness instruction from its frames;
# the output is committed, so a build needs neither this nor ffmpeg:
#   apt-get install ffmpeg && bash tools/icon_gen/make_instruction_gif.sh [build directory]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build}"
images="$here/../../assets/images"
frames="$(mktemp -d)"
trap 'rm -rf "$frames"' EXIT
cmake --build "$build" --target icon_gen
QT_QPA_PLATFORM=offscreen "$build/bin/icon_gen" "$images" "$frames"
# 12 frames a second, one palette for the whole loop, looping for ever.
ffmpeg -loglevel error -y -framerate 12 -i "$frames/frame_%02d.png" \
  -vf "split[a][b];[a]palettegen=max_colors=64[p];[b][p]paletteuse=dither=none" -loop 0 "$images/liveness_instruction.gif"
