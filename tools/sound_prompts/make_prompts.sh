#!/usr/bin/env bash
# Makes the spoken prompts under assets/sounds/ from prompts.tsv. The MP3 files are committed,
# so a build needs no speech tools; run this again only when a text changes:
#   apt-get install espeak-ng lame && bash tools/sound_prompts/make_prompts.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-$here/../../assets/sounds}"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
while IFS=$'\t' read -r file text; do
  case "$file" in ''|'#'*) continue ;; esac
  # Northern voice, a little slower than the default so that the tones stay clear.
  espeak-ng -v vi -s 150 -w "$work/prompt.wav" "$text"
  # Mono 22.05 kHz at 48 kbit/s: small files that every MP3 decoder reads.
  lame --quiet -m m --resample 22.05 -b 48 "$work/prompt.wav" "$out/$file"
  echo "$file: $text"
done < "$here/prompts.tsv"
