#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
set -euo pipefail
pkgs=(
  build-essential cmake pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6sql6-sqlite libqt6sql6-psql
  qt6-charts-dev libqt6opengl6-dev qt6-5compat-dev qt6-translations-l10n
  libsodium-dev libsqlite3-dev libxlsxwriter-dev libzint-dev libminizip-dev
  fonts-noto-cjk fonts-arphic-ukai fontconfig adwaita-icon-theme
  postgresql postgresql-client
  poppler-utils zbar-tools ccache
  dpkg-dev fakeroot
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The fontconfig aliases that map the Windows Chinese faces the layouts name to the faces above.
fontconf="$(dirname "$0")/../reports/fonts/65-tallywick-cjk.conf"
if [ -f "$fontconf" ] && ! cmp -s "$fontconf" /etc/fonts/conf.d/65-tallywick-cjk.conf; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO cp "$fontconf" /etc/fonts/conf.d/65-tallywick-cjk.conf
  fc-cache -f >/dev/null 2>&1 || true
fi
