#!/usr/bin/env bash
# Builds the Debian package with CPack in the build folder and checks it as Debian's tools do:
# the file name, exactly the files it should hold (nothing from the test corpus, nothing of
# the build), dependencies found in the binaries, lintian without errors, the desktop entry
# under desktop-file-validate, the metainfo under appstreamcli (no network), the changelog's
# version, the manual pages and changelog gzip'ed, and the icons: PNGs of their sizes that read
# back, the 32 x 32 one the window icon's own picture.
# Usage: package_check.sh <build folder> <version> <app id> <window_icon>
# Leaves <build>/package/quorrbal_<version>_<arch>.deb for the checks that install it.
# Exit 77: a tool is missing (skipped).
set -u
build=$(readlink -f "$1")
version=$2
app_id=$3
window_icon=$(readlink -f "$4")

for tool in cpack dpkg-deb dpkg-shlibdeps dpkg-parsechangelog lintian desktop-file-validate appstreamcli convert; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
fail() {
  echo "FAILED: $*"
  exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

deb=$build/package/quorrbal_${version}_$(dpkg --print-architecture).deb
rm -f "$deb"
(cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || fail "cpack: $(tail -5 "$work/cpack.log")"
[ -f "$deb" ] || fail "no $deb: $(tail -3 "$work/cpack.log")"

# >>contents
expected="./usr/bin/compose ./usr/bin/rartool ./usr/bin/s3minspect ./usr/bin/xmtool ./usr/games/quorrbal
./usr/libexec/quorrbal/quorrbal ./usr/share/applications/$app_id.desktop ./usr/share/doc/quorrbal/changelog.gz
./usr/share/doc/quorrbal/copyright ./usr/share/doc/quorrbal/examples/shuffle.song
./usr/share/doc/quorrbal/examples/theme.song ./usr/share/doc/quorrbal/examples/waltz.song
./usr/share/doc/quorrbal/song-format.md ./usr/share/games/quorrbal/tavoro.rar"
for size in 16 32 48 64 128 256; do expected="$expected ./usr/share/icons/hicolor/${size}x$size/apps/quorrbal.png"; done
expected="$expected ./usr/share/man/man1/compose.1.gz ./usr/share/man/man1/rartool.1.gz ./usr/share/man/man1/s3minspect.1.gz
./usr/share/man/man1/xmtool.1.gz ./usr/share/man/man6/quorrbal.6.gz ./usr/share/metainfo/$app_id.metainfo.xml"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort >"$work/files"
tr ' ' '\n' <<<"$expected" | sort >"$work/expected"
diff "$work/expected" "$work/files" >"$work/files.diff" || fail "the package's files differ (< missing, > extra): $(cat "$work/files.diff")"
depends=$(dpkg-deb -f "$deb" Depends)
grep -q libsdl2 <<<"$depends" && grep -q libc6 <<<"$depends" || fail "Depends is not from the binaries: $depends"

# >>Debian's checks
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || fail "lintian: $(cat "$work/lintian.log")"
dpkg-deb -x "$deb" "$work/root"
share=$work/root/usr/share
desktop-file-validate "$share/applications/$app_id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$share/metainfo/$app_id.metainfo.xml" >"$work/appstream.log" 2>&1 ||
  fail "appstreamcli: $(cat "$work/appstream.log")"
changelog_version=$(zcat "$share/doc/quorrbal/changelog.gz" | dpkg-parsechangelog -l - -S Version)
[ "$changelog_version" = "$version" ] && [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] ||
  fail "the changelog's version $changelog_version, the package's $(dpkg-deb -f "$deb" Version), the project's $version"
for gz in "$share"/man/man*/*.gz "$share/doc/quorrbal/changelog.gz"; do
  gzip -t "$gz" || fail "$gz is no gzip file"
done

# >>icons
for size in 16 32 48 64 128 256; do
  png=$share/icons/hicolor/${size}x$size/apps/quorrbal.png
  got=$(convert "$png" -format '%wx%h' info: 2>&1) && [ "$got" = "${size}x$size" ] || fail "$png: $got"
done
"$window_icon" "$work/window.ico" || fail "window_icon"
convert "ico:$work/window.ico[0]" -depth 8 rgba:"$work/ico.rgba" &&
  convert "$share/icons/hicolor/32x32/apps/quorrbal.png" -depth 8 rgba:"$work/png.rgba" &&
  cmp -s "$work/ico.rgba" "$work/png.rgba" || fail "the 32 x 32 icon is not the window icon's picture"

echo "$(basename "$deb"): the files expected, Depends: $depends; lintian $(grep -c '^W:' "$work/lintian.log") warning(s), no error;"
grep '^W:' "$work/lintian.log"
echo "desktop entry, metainfo, changelog $changelog_version, manual pages and icons pass"
