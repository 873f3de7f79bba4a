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

# How long the install waits for another package manager (a second ./play or ./check, an
# unattended upgrade) to let go of its lock, in seconds.
qz_apt_lock_seconds=600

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
  local apt=($sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=$qz_apt_lock_seconds)
  # The lock timeout covers dpkg's lock, not the one of the package lists that update takes:
  # update is tried again while another holds that one.
  local output status waited=0
  while :; do
    status=0
    output=$("${apt[@]}" update -qq 2>&1) || status=$?
    if [ $status -eq 0 ]; then
      [ -z "$output" ] || printf '%s\n' "$output"
      break
    fi
    if ! grep -q 'Could not get lock' <<<"$output" || [ $waited -ge $qz_apt_lock_seconds ]; then
      printf '%s\n' "$output" >&2
      return 1
    fi
    [ $waited -eq 0 ] && echo "Waiting for the package manager's lock"
    sleep 5
    waited=$((waited + 5))
  done
  "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" || return 1
}
