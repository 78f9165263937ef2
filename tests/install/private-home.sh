#!/usr/bin/env bash
# Runs an install test with a private home and XDG and temporary folders, however it is
# started (ctest alone, or scripts/test), so nothing it runs can touch the user's own.
#   private-home.sh SCRIPT ARGUMENT...
set -euo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Open to pass through and its temporary folder open to all, as /tmp.
chmod 0711 "$scratch"
mkdir -m 0700 "$scratch/run"
mkdir "$scratch/home" "$scratch/config" "$scratch/data" "$scratch/cache" "$scratch/state"
mkdir -m 1777 "$scratch/tmp"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data"
export XDG_CACHE_HOME="$scratch/cache" XDG_STATE_HOME="$scratch/state" XDG_RUNTIME_DIR="$scratch/run"
export TMPDIR="$scratch/tmp"
status=0
bash "$@" || status=$?
exit "$status"
