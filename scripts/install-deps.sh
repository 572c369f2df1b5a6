#!/usr/bin/env bash
# Installs, with apt, every Debian package the project needs that is not installed yet.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-multimedia-dev qt6-webengine-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libcpp-httplib-dev libssl-dev openssl
  libxnnpack-dev libpthreadpool-dev libflatbuffers-dev flatbuffers-compiler
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev
  gstreamer1.0-plugins-good gstreamer1.0-libav
  fonts-roboto fonts-roboto-unhinted fonts-noto-core
)
# Packages a caller needs besides these (scripts/run.sh --vnc: xvfb x11vnc).
PACKAGES+=("$@")

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
