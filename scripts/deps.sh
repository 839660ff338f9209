#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing didud need;
# with --benchmarks also what the benchmarks compare against.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
PACKAGES=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev sqlite3
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libshp-dev libzip-dev libpugixml-dev libxlsxwriter-dev
  qt6-translations-l10n
  fonts-dejavu-core locales
  poppler-utils
  python3-uno
)
# The workbook of the record card opens in LibreOffice Calc, driven through its
# UNO interface by a helper run with the system's Python. A machine that already
# has the desktop office keeps it (the variant without windows conflicts with
# it); elsewhere the variant without windows is enough to build and test.
if dpkg-query -W -f='${Status}' libreoffice-core 2>/dev/null | grep -q "install ok installed"; then
  PACKAGES+=(libreoffice-calc)
else
  PACKAGES+=(libreoffice-calc-nogui)
fi
# Only for the benchmarks (scripts/deps.sh --benchmarks): GDAL's converter is
# the yardstick of bench_andi_import. Building and testing do without it.
if [ "${1:-}" = "--benchmarks" ]; then
  PACKAGES+=(gdal-bin)
fi
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
