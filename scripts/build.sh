#!/usr/bin/env bash
# Configures and builds the project. Usage: scripts/build.sh [build-folder] [extra cmake options...]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
shift || true
cmake -S "$here" -B "$build" -G Ninja -Wno-dev "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
