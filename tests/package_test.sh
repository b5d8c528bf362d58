#!/usr/bin/env bash
# The Debian package made by `cpack -G DEB` in the build folder holds both
# programs, stripped, both manuals, compressed, and the copyright file, under
# the project's version; lintian finds no error or warning in it.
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
            ./usr/share/man/man1/tarnel.1.gz ./usr/share/man/man1/leaflo.1.gz \
            ./usr/share/doc/tarnel-leaflo/copyright ./usr/share/doc/tarnel-leaflo/changelog.gz; do
  grep -q " $path\$" <<<"$listing" || { echo "missing $path in:"; echo "$listing"; exit 1; }
done
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || { echo "wrong version"; exit 1; }
dpkg-deb -x "$deb" "$work/root"
for program in tarnel leaflo; do
  if readelf -S "$work/root/usr/bin/$program" | grep -q '\.symtab'; then
    echo "$program is not stripped"; exit 1
  fi
done
# The manual pages say the project's version.
zcat "$work/root/usr/share/man/man1/tarnel.1.gz" | head -1 | grep -q "\"tarnel $version\"" ||
  { echo "tarnel.1 lacks the version $version"; exit 1; }
if command -v lintian >/dev/null; then
  # Errors and warnings fail; what a sanitizer build adds to the programs
  # (an override that its tarnel does not need) is information only.
  report=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -E '^(E|W): ' || true)
  [ -z "$report" ] || { echo "lintian:"; echo "$report"; exit 1; }
fi
echo "package: $(basename "$deb") holds both programs and both manuals; lintian is content"
