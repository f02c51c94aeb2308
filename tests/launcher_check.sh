#!/usr/bin/env bash
# The installed command's launcher (dist/launcher.sh.in, as the build writes it) in a scratch
# install tree whose game is a stand-in that reports where it was started and what it found:
# a table of homes and state folders, each with the folder the game must start in, what must
# then lie at tavoro.rar there, and what the launcher must say on stderr.
# Usage: launcher_check.sh <the built launcher>
set -u
launcher=$(readlink -f "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

root=$work/root
mkdir -p "$root/games" "$root/libexec/quorrbal" "$root/share/games/quorrbal" "$work/start"
cp "$launcher" "$root/games/quorrbal"
echo "the installed archive" >"$root/share/games/quorrbal/tavoro.rar"
installed=$root/share/games/quorrbal/tavoro.rar
cat >"$root/libexec/quorrbal/quorrbal" <<'EOF'
#!/bin/sh
echo "started in $(pwd) with [$*]"
EOF
chmod +x "$root/libexec/quorrbal/quorrbal"

# What lies at <folder>/tavoro.rar: "link <target>", "file <first line>" or "none".
archive_at() {
  if [ -L "$1/tavoro.rar" ]; then echo "link $(readlink "$1/tavoro.rar")"
  elif [ -f "$1/tavoro.rar" ]; then echo "file $(head -n1 "$1/tavoro.rar")"
  else echo none; fi
}

# case <name> <setup> <environment> <arguments> <expected folder> <expected archive> <stderr pattern>
# Each case gets a fresh home $work/home; <setup> runs first, then the launcher from
# $work/start with only the environment's NAME=value words of HOME and XDG_STATE_HOME.
run_case() {
  local name=$1 setup=$2 environment=$3 arguments=$4 folder=$5 archive=$6 said=$7
  rm -rf "$work/home" && mkdir -p "$work/home"
  eval "$setup"
  local out
  out=$(cd "$work/start" && env -u XDG_STATE_HOME -u HOME $environment "$root/games/quorrbal" $arguments 2>"$work/stderr")
  local got_folder=${out#started in }
  got_folder=${got_folder% with *}
  [ "$got_folder" = "$folder" ] || fail "$name: started in $got_folder, not $folder ($out)"
  [ "$(archive_at "$folder")" = "$archive" ] || fail "$name: tavoro.rar is '$(archive_at "$folder")', not '$archive'"
  if [ -n "$said" ]; then
    grep -q -- "$said" "$work/stderr" || fail "$name: stderr does not say '$said': $(cat "$work/stderr")"
  else
    [ ! -s "$work/stderr" ] || fail "$name: stderr says $(cat "$work/stderr")"
  fi
}

home=HOME=$work/home
state=$work/home/.local/state/quorrbal
run_case "a new user" "" "$home" "" "$state" "link $installed" ""
run_case "XDG_STATE_HOME" "" "$home XDG_STATE_HOME=$work/home/xdg" "" "$work/home/xdg/quorrbal" "link $installed" ""
run_case "a relative XDG_STATE_HOME is ignored" "" "$home XDG_STATE_HOME=relative" "" "$state" "link $installed" ""
run_case "the user's own archive" 'mkdir -p "$state" && echo mine >"$state/tavoro.rar"' "$home" "" "$state" "file mine" ""
run_case "the user's own link" 'mkdir -p "$state" && ln -s /media/songs.rar "$state/tavoro.rar"' "$home" "" "$state" \
  "link /media/songs.rar" ""
run_case "a link of an earlier install" \
  'mkdir -p "$state" && ln -s /usr/local/share/games/quorrbal/tavoro.rar "$state/tavoro.rar"' "$home" "" "$state" \
  "link $installed" ""
run_case "the installed archive missing" 'mv "$installed" "$work/away"' "$home" "" "$state" none ""
mv "$work/away" "$installed"
run_case "a home where the folder cannot be made" 'touch "$work/home/.local"' "$home" "" "$work/start" none \
  "quorrbal: mkdir: .*; starting in $work/start instead"
run_case "neither HOME nor XDG_STATE_HOME" "" "" "" "$work/start" none \
  "quorrbal: neither XDG_STATE_HOME nor HOME is set; starting in $work/start instead"
run_case "arguments go straight to the game" "" "$home" "--version" "$work/start" none ""
[ ! -e "$work/home/.local" ] || fail "arguments go straight to the game: the state folder was made"

[ "$failures" = 0 ] || exit 1
echo "the launcher starts the game where it should in all 10 cases"
