#!/usr/bin/env bash
# Holds the tree to the layer order of layers.txt:
#   - a folder's code includes only its own headers and those of folders on lower lines (so no
#     two folders include each other), and never a test's;
#   - a folder with a layers.txt of its own (archive/) holds its parts to that order in the same
#     way: a part is a sub-folder or a header at the folder's root;
#   - only a platform back-end (platform/<back-end>/) includes an operating-system or SDL header;
#   - README.md's table of folders lists them in the same order as layers.txt.
# Prints every breach and exits 1 when there is one. usage: scripts/check_layers.sh [root]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

declare -A rank
order=()
line_number=0
while read -r line; do
  [[ -z "$line" || "$line" == \#* ]] && continue
  for folder in $line; do
    rank[$folder]=$line_number
    order+=("$folder")
  done
  line_number=$((line_number + 1))
done < layers.txt

os_headers='^#include <(SDL[^>]*|windows\.h|win[a-z]*\.h|mmsystem\.h|ddraw\.h|shellapi\.h|shlobj\.h|unistd\.h|pthread\.h|signal\.h|dlfcn\.h|fcntl\.h|sys/[^>]*|X11/[^>]*)>'
breaches=0
breach() {
  echo "layers: $1"
  breaches=$((breaches + 1))
}

for folder in "${order[@]}"; do
  [[ -d "$folder" ]] || continue
  while IFS= read -r -d '' file; do
    while IFS= read -r include; do
      target=${include#*\"}
      target=${target%%/*}
      if [[ -z "${rank[$target]+set}" ]]; then
        breach "$file includes \"${include#*\"} from outside the program's folders"
      elif [[ "$target" != "$folder" && ${rank[$target]} -ge ${rank[$folder]} ]]; then
        breach "$file (layer ${rank[$folder]}) includes $target/ (layer ${rank[$target]})"
      fi
    done < <(grep -h '^#include "' "$file" | sed 's/^#include "\([^"]*\)".*/#include "\1/' | grep '/' || true)
    if [[ "$file" != platform/*/* ]] && grep -Eq "$os_headers" "$file"; then
      breach "$file includes an operating-system header outside a platform back-end"
    fi
  done < <(find "$folder" \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \) -print0)
done

# Folders with an inside order of their own: <folder>/layers.txt names its parts, bottom first.
check_parts() {
  local folder=$1
  declare -A part_rank
  local number=0 line part
  while read -r line; do
    [[ -z "$line" || "$line" == \#* ]] && continue
    for part in $line; do part_rank[$part]=$number; done
    number=$((number + 1))
  done < "$folder/layers.txt"
  local file own include target
  while IFS= read -r -d '' file; do
    own=${file#"$folder"/}
    own=${own%%/*}
    if [[ -z "${part_rank[$own]+set}" ]]; then
      breach "$file is in no part of $folder/layers.txt"
      continue
    fi
    while IFS= read -r include; do
      target=${include#"$folder"/}
      target=${target%%/*}
      if [[ -z "${part_rank[$target]+set}" ]]; then
        breach "$file includes $include, in no part of $folder/layers.txt"
      elif [[ "$target" != "$own" && ${part_rank[$target]} -ge ${part_rank[$own]} ]]; then
        breach "$file ($folder part $own) includes $folder/$target (not below it)"
      fi
    done < <(grep -h "^#include \"$folder/" "$file" | sed 's/^#include "\([^"]*\)".*/\1/' || true)
  done < <(find "$folder" \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \) -print0)
}
for folder in "${order[@]}"; do
  [[ -f "$folder/layers.txt" ]] && check_parts "$folder"
done

# README's table: rows that begin with a folder name in backticks, in layer order.
readme_order=()
while read -r folder; do
  [[ -n "${rank[$folder]+set}" ]] && readme_order+=("$folder")
done < <(grep -o '^| `[a-z0-9]*/`' README.md | sed 's/^| `\([a-z0-9]*\)\/`/\1/')
if [[ "${readme_order[*]}" != "${order[*]}" ]]; then
  breach "README.md's table of folders (${readme_order[*]}) does not follow layers.txt (${order[*]})"
fi

if [[ $breaches -gt 0 ]]; then
  echo "layers: $breaches breach(es)"
  exit 1
fi
echo "layers: ${#order[@]} folders hold to layers.txt"
