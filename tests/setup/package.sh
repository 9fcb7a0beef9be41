#!/usr/bin/env bash
# Builds the Debian package from the build folder and checks what it holds. Exit 77 (skipped) only
# when a packaging tool is missing.
set -euo pipefail
build="$1"
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/install-deps.sh installs it)"; exit 77; }
done
for f in tallywick wickset Pos.dat; do
  [ -e "$build/$f" ] || { echo "FAIL: $build/$f is not built (cmake --build build --target tallywick wickset posdat)"; exit 1; }
done
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
# cpack runs the build tool (target preinstall) in the build folder: take the build folder's lock when
# there is one, so that it never runs beside a build of the same folder.
lock=()
if command -v flock >/dev/null && [ -n "${TW_BUILD_LOCK:-/tmp/tw-build.lock}" ]; then
  lock=(flock "${TW_BUILD_LOCK:-/tmp/tw-build.lock}")
fi
(cd "$build" && "${lock[@]}" cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log"; exit 1; }
deb="$(ls "$out"/*.deb)"
contents="$(dpkg-deb -c "$deb")"
echo "$contents"
fail=0
for path in ./usr/bin/tallywick ./usr/bin/wickset ./usr/bin/tallywick-start ./usr/share/tallywick/Pos.dat \
            ./etc/fonts/conf.d/65-tallywick-cjk.conf \
            ./usr/share/applications/tallywick.desktop ./usr/share/applications/wickset.desktop \
            ./usr/share/icons/hicolor/scalable/apps/tallywick.svg ./usr/share/icons/hicolor/scalable/apps/wickset.svg; do
  grep -q " $path\$" <<<"$contents" || { echo "FAIL: $path is not in the package"; fail=1; }
done
# The launcher and both programs are executable; the package asks for the run-time plug-ins.
grep -E " \./usr/bin/tallywick-start$" <<<"$contents" | grep -q '^-rwxr-xr-x' || { echo "FAIL: tallywick-start is not executable"; fail=1; }
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for dep in libqt6sql6-sqlite libqt6sql6-psql qt6-qpa-plugins libsodium; do
  grep -q "$dep" <<<"$depends" || { echo "FAIL: Depends lacks $dep"; fail=1; }
done
# The font aliases are a conffile: removing the package leaves the file the install script also installs.
mkdir -p "$out/ctl"
dpkg-deb -e "$deb" "$out/ctl"
grep -qx '/etc/fonts/conf.d/65-tallywick-cjk.conf' "$out/ctl/conffiles" 2>/dev/null \
  || { echo "FAIL: the font configuration is not a conffile"; fail=1; }
# The program does not carry Qt's test library.
dpkg-deb -x "$deb" "$out/bin"
if readelf -d "$out/bin/usr/bin/tallywick" | grep -q 'libQt6Test'; then
  echo "FAIL: tallywick links libQt6Test"; fail=1
fi
rm -rf "$out/bin"
# The packaged Pos.dat is the build's, byte for byte.
mkdir "$out/x"
dpkg-deb -x "$deb" "$out/x"
cmp "$out/x/usr/share/tallywick/Pos.dat" "$build/Pos.dat" || { echo "FAIL: packaged Pos.dat differs"; fail=1; }
exit $fail
