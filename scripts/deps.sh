#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the screenshots need, when any is missing.
set -euo pipefail
PACKAGES=(
  cmake g++ make ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql libgl1-mesa-dev
  libxlsxwriter-dev libfreexl-dev libzip-dev libsodium-dev libsqlite3-dev libicu-dev libpq-dev
  fonts-noto-cjk xdg-utils qt6-translations-l10n poppler-utils postgresql
)
# One query for all: a start with everything installed costs a few milliseconds here.
installed="$(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null | awk '/ install ok installed$/ {print $1}' || true)"
missing=()
for p in "${PACKAGES[@]}"; do
  [[ $'\n'"$installed"$'\n' == *$'\n'"$p"$'\n'* ]] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
