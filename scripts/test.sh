#!/usr/bin/env bash
# Installs what is needed, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs all tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDIDUD_SANITIZE=ON -DDIDUD_TESTS=ON
cmake --build build-test --parallel
cd build-test
# A German locale of our own, so the tests can prove that no number or date
# routine depends on the process locale, without changing the system's locales.
if [ ! -d locale/de_DE.UTF-8 ]; then
  mkdir -p locale
  localedef -i de_DE -f UTF-8 locale/de_DE.UTF-8 || true
fi
export LOCPATH="$PWD/locale"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
