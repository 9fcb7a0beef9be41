#!/usr/bin/env bash
# Installs, builds, starts a local PostgreSQL and runs every test on both database engines.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export PGPASSWORD="${PGPASSWORD:-tallywick}"
bash scripts/start-postgres.sh
export QT_QPA_PLATFORM=offscreen
cd build
ctest --output-on-failure -j"$(nproc)" "$@"
