#!/bin/sh
# Writes the window icon with window_icon and reads it back with ImageMagick: two images,
# 32 x 32 and 16 x 16; the 32 x 32 one has the picture's own colours where it is opaque
# (ink in the top-left corner, paper inside the first cell) and is see-through where the
# picture has its transparent key (the top-right corner).
# Usage: check_icon.sh <window_icon executable> <scratch folder>
set -eu
mkdir -p "$2"
ico="$2/quorrbal.ico"
"$1" "$ico"
fail() { echo "FAILED: $*"; exit 1; }

sizes=$(identify -format '%wx%h ' "$ico")
[ "$sizes" = "32x32 16x16 " ] || fail "images are '$sizes'"
pixel() { convert "ico:$ico[0]" -format "%[hex:u.p{$1,$2}]" info:; }
alpha() { convert "ico:$ico[0]" -format "%[fx:u.p{$1,$2}.a]" info:; }
[ "$(pixel 0 0)" = 202030FF ] || [ "$(pixel 0 0)" = 202030 ] || fail "ink at (0, 0) is $(pixel 0 0)"
[ "$(pixel 1 1 | cut -c1-6)" = F4F4F0 ] || fail "paper at (1, 1) is $(pixel 1 1)"
[ "$(alpha 31 0)" = 0 ] || fail "(31, 0) is not see-through: alpha $(alpha 31 0)"
[ "$(alpha 0 0)" = 1 ] || fail "(0, 0) is not opaque: alpha $(alpha 0 0)"
echo "the icon file holds the 32 x 32 and 16 x 16 pictures"
