#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the demo need, when missing.
# Idempotent and quiet on a machine that already has them.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config
  libsqlite3-dev sqlite3 libicu-dev
  libzip-dev libgsf-1-dev libglib2.0-dev libxml2-dev libssl-dev zlib1g-dev libgmime-3.0-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  python3-olefile libemail-outlook-message-perl libemail-address-perl
  7zip
  apache2-bin util-linux
  libcairo2-dev libpango1.0-dev fonts-dejavu-core
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
