#!/usr/bin/env bash
# The Debian package made by `cpack -G DEB` in the build folder holds both
# programs and both manuals, under the project's version.
# package_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/*.deb)
case "$(basename "$deb")" in
  tarnel-leaflo_${version}_*.deb) ;;
  *) echo "unexpected package name: $deb"; exit 1 ;;
esac
listing=$(dpkg-deb -c "$deb")
for path in ./usr/bin/tarnel ./usr/bin/leaflo \
            ./usr/share/man/man1/tarnel.1 ./usr/share/man/man1/leaflo.1; do
  grep -q " $path\$" <<<"$listing" || { echo "missing $path in:"; echo "$listing"; exit 1; }
done
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || { echo "wrong version"; exit 1; }
echo "package: $(basename "$deb") holds both programs and both manuals"
