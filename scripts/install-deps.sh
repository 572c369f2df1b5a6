#!/usr/bin/env bash
# Installs, with apt, every Debian package the project needs that is not installed yet.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-multimedia-dev qt6-webengine-dev libgl-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  nlohmann-json3-dev libcpp-httplib-dev libcurl4-openssl-dev libssl-dev openssl zlib1g-dev
  libxnnpack-dev libpthreadpool-dev libflatbuffers-dev flatbuffers-compiler libstb-dev libhwy-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev
  gstreamer1.0-plugins-good gstreamer1.0-libav
  fonts-roboto fonts-roboto-unhinted fonts-noto-core
  # an HTTP/2-only server (nghttpd) for the transport's tests
  nghttp2-server
)
# Packages a caller needs besides these (scripts/run.sh --vnc: xvfb x11vnc).
PACKAGES+=("$@")

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
updated=""
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
else
  echo "install-deps: installing ${missing[*]}"
  $SUDO apt-get update -q
  updated=1
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The aarch64 build of the vision library (scripts/test-aarch64.sh): Debian's cross compiler and
# qemu-user, which must not upgrade or remove any host package, and the arm64 builds of XNNPACK
# and its neighbours. Those are not multi-arch packages (installing them would remove the amd64
# ones), so they are downloaded and unpacked into a folder of their own.
CROSS_PACKAGES=(g++-aarch64-linux-gnu qemu-user-static)
ARM64_PACKAGES=(libxnnpack-dev libxnnpack0 libpthreadpool-dev libpthreadpool0 libcpuinfo-dev libcpuinfo0
                libflatbuffers-dev libstb-dev libhwy-dev libhwy1)
SYSROOT="${EKYC_AARCH64_SYSROOT:-/opt/ekyc-aarch64-sysroot}"
# The marker names the packages unpacked: a sysroot made from an older list is filled up.
sysroot_current() { [ -f "$SYSROOT/.complete" ] && [ "$(cat "$SYSROOT/.complete")" = "${ARM64_PACKAGES[*]}" ]; }
cross_missing=()
for p in "${CROSS_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then cross_missing+=("$p"); fi
done
if [ ${#cross_missing[@]} -gt 0 ] || ! sysroot_current; then
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    $SUDO dpkg --add-architecture arm64
    updated=""
  fi
  [ -n "$updated" ] || $SUDO apt-get update -q
fi
if [ ${#cross_missing[@]} -gt 0 ]; then
  changes=$(apt-get install -s -q --no-install-recommends "${cross_missing[@]}" | grep -E '^(Inst [^ ]+ \[|Remv )' || true)
  if [ -n "$changes" ]; then
    echo "install-deps: the cross compiler would change host packages; not installing it:" >&2
    echo "$changes" >&2
    exit 1
  fi
  echo "install-deps: installing ${cross_missing[*]}"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${cross_missing[@]}"
fi
if ! sysroot_current; then
  echo "install-deps: unpacking the arm64 libraries into $SYSROOT"
  debs=$(mktemp -d)
  chmod 755 "$debs"
  (cd "$debs" && apt-get download -q "${ARM64_PACKAGES[@]/%/:arm64}")
  $SUDO mkdir -p "$SYSROOT"
  for deb in "$debs"/*.deb; do $SUDO dpkg-deb -x "$deb" "$SYSROOT"; done
  rm -rf "$debs"
  echo "${ARM64_PACKAGES[*]}" | $SUDO tee "$SYSROOT/.complete" >/dev/null
fi
