#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those missing. Sourced by ./play and ./check.
qz_packages=(
  build-essential cmake ninja-build pkg-config ccache clang lld
  libsdl2-dev libluajit-5.1-dev zlib1g-dev libpng-dev libjpeg-dev libopenjp2-7-dev
  libogg-dev libvorbis-dev libprotobuf-dev protobuf-compiler libtinyxml-dev
  libcurl4-openssl-dev libsqlite3-dev libgtest-dev libgmock-dev libbenchmark-dev
  libgl-dev libegl-dev libgl1-mesa-dri xvfb xauth
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libjpeg-turbo-progs libopenjp2-tools
  libfreetype-dev fonts-dejavu-core libcairo2-dev
  sound-theme-freedesktop assimp-testmodels
)

qz_install_deps() {
  local missing=()
  local p
  for p in "${qz_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq || return 1
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" || return 1
}
