#!/usr/bin/env bash
# Installs what is needed, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs all tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDIDUD_SANITIZE=ON -DDIDUD_TESTS=ON
cmake --build build-test --parallel
cd build-test
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
