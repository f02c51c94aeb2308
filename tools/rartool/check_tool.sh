#!/bin/sh
# The tool end to end under CTest: every command, the exit codes
# that --help documents, round trips through create and extract, what extract makes (times,
# permissions, folders, links only with --links and only inside), that a damaged member
# leaves nothing behind, volume sets, and that extraction stays in its folder (hostile names,
# a symbolic link on the way, existing files).
# usage: check_tool.sh <rartool> <scratch folder> [<corpus folder>]
set -u
tool=$1
work=$2
corpus=${3:-}
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# expect <exit code> <command...>: runs it quietly and checks its exit code.
expect() {
  want=$1
  shift
  "$@" >last.out 2>&1
  got=$?
  [ "$got" = "$want" ] || { fail "exit $got, not $want: $*"; cat last.out; }
}
same() { cmp -s "$1" "$2" || fail "$1 differs from $2"; }
# patch <file> <offset> <octal escapes>: overwrites bytes in place (a header field).
patch() { printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc 2>/dev/null; }
mode_of() { stat -c %a "$1"; }

# >>command line
expect 0 "$tool" --help
grep -q "Exit status" last.out || fail "--help does not document the exit codes"
expect 1 "$tool"
expect 1 "$tool" frobnicate x.rar
expect 1 "$tool" create x.rar --audio 9 a
expect 1 "$tool" list x.rar --no-such-option

# >>create, list, test
mkdir -p in/sub
printf 'hello archive\n' > in/a.txt
i=0
while [ $i -lt 3000 ]; do echo "line $i of the numbers, $((i * i))"; i=$((i + 1)); done > in/sub/numbers.txt
: > in/empty.txt
expect 0 "$tool" create plain.rar in/a.txt in/sub/numbers.txt in/empty.txt
expect 0 "$tool" create secret.rar --solid -p m271k in/a.txt in/sub/numbers.txt in/a.txt
expect 0 "$tool" create stored.rar --store -j in/a.txt in/sub/numbers.txt
expect 0 "$tool" create audio.rar --audio 2 --block 500 in/sub/numbers.txt
expect 6 "$tool" create bad.rar in/missing.txt
[ -e bad.rar ] && fail "a failed create left an archive"

expect 0 "$tool" list plain.rar
grep -q 'in\\sub\\numbers.txt' last.out || fail "list does not show the stored name"
expect 0 "$tool" list secret.rar
grep -q " yes yes " last.out || fail "list does not mark encrypted solid members"
expect 2 "$tool" list missing.rar
expect 2 "$tool" list in/a.txt
expect 0 "$tool" test plain.rar
expect 0 "$tool" test secret.rar -p m271k
expect 3 "$tool" test secret.rar
expect 3 "$tool" test secret.rar -p wrong
expect 5 "$tool" test plain.rar nosuch.txt
expect 0 "$tool" test stored.rar numbers.txt

# >>extract
expect 0 "$tool" extract plain.rar -o out
same out/in/a.txt in/a.txt
same out/in/sub/numbers.txt in/sub/numbers.txt
same out/in/empty.txt in/empty.txt
printf 'changed' > out/in/a.txt
expect 6 "$tool" extract plain.rar -o out in/a.txt
[ "$(cat out/in/a.txt)" = changed ] || fail "an existing file was replaced without --overwrite"
expect 0 "$tool" extract plain.rar -o out --overwrite in/a.txt
same out/in/a.txt in/a.txt
expect 0 "$tool" extract secret.rar -o out2 -p m271k 'in\sub\numbers.txt'
same out2/in/sub/numbers.txt in/sub/numbers.txt
[ -e out2/in/a.txt ] && fail "a member not asked for was extracted"
expect 3 "$tool" extract secret.rar -o out3 -p wrong
[ -e out3/in/a.txt ] && fail "a member that failed its check was written"
[ -n "$(find out3 -name '.rartool-*' 2>/dev/null)" ] && fail "a damaged member left its temporary file"
expect 0 "$tool" extract audio.rar -o out4
same out4/in/sub/numbers.txt in/sub/numbers.txt

# >>what extract makes
# The member's time (MS-DOS, local, to 2 seconds); no progress line when stderr is no terminal.
touch -d '2001-02-03 04:05:06' in/a.txt
expect 0 "$tool" create timed.rar -j in/a.txt
"$tool" extract timed.rar -o out6 >/dev/null 2>stderr.out || fail "extract timed.rar"
[ "$(stat -c %Y out6/a.txt)" = "$(stat -c %Y in/a.txt)" ] || fail "the file time is not the member's"
[ -s stderr.out ] && fail "extract wrote to stderr with nothing to say: $(cat stderr.out)"
# Permissions: a Unix host's bits without setuid (host at byte 35, attributes at 48), and a
# DOS read-only member (attributes 0x21).
expect 0 "$tool" create modes.rar --store -j in/a.txt
patch modes.rar 35 '\003'
patch modes.rar 48 '\355\211\000\000'
expect 0 "$tool" extract modes.rar -o out7
[ "$(mode_of out7/a.txt)" = 755 ] || fail "mode 104755 became $(mode_of out7/a.txt), not 755"
expect 0 "$tool" create readonly.rar --store -j in/a.txt
patch readonly.rar 48 '\041'
expect 0 "$tool" extract readonly.rar -o out8
case $(mode_of out8/a.txt) in *[2367]*) fail "a read-only member was extracted writable";; esac
# Symbolic links (Unix host, type 0xA000; the data is the target): not made without --links;
# with it, made when the target stays inside the folder, refused when it climbs out.
mkdir -p linkdata
printf 'a.txt' > linkdata/inside
printf '../../outside.txt' > linkdata/outside
for link in inside outside; do
  expect 0 "$tool" create "$link.rar" --store -j "linkdata/$link"
  patch "$link.rar" 35 '\003'
  patch "$link.rar" 48 '\377\241\000\000'
done
expect 0 "$tool" extract inside.rar -o out9
[ -e out9/inside ] || [ -L out9/inside ] && fail "a link was made without --links"
grep -q "not made" last.out || fail "a link left out is not reported"
expect 0 "$tool" extract inside.rar -o out9 --links
[ "$(readlink out9/inside)" = a.txt ] || fail "the link inside the folder was not made"
mkdir -p out10/sub
expect 6 "$tool" extract outside.rar -o out10/sub --links
[ -L out10/sub/outside ] && fail "a link leading outside the folder was made"
grep -q "leads outside" last.out || fail "a refused link is not reported"

# >>hostile names: ..\..\evil.txt, /tmp/quorrbal-evil2.txt, C:\evil3.txt, .\..\ (nothing left)
printf '\122\141\162\041\032\007\000\317\220\163\000\000\015\000\000\000\000\000\000\000\235\170\164\000\200\056\000\004\000\000\000\004\000\000\000\000\122\061\373\215\000\000\041\132\024\060\016\000\040\000\000\000\056\056\134\056\056\134\145\166\151\154\056\164\170\164\145\166\151\154\042\056\164\000\200\067\000\004\000\000\000\004\000\000\000\000\122\061\373\215\000\000\041\132\024\060\027\000\040\000\000\000\057\164\155\160\057\161\165\157\162\162\142\141\154\055\145\166\151\154\062\056\164\170\164\145\166\151\154\272\323\164\000\200\054\000\004\000\000\000\004\000\000\000\000\122\061\373\215\000\000\041\132\024\060\014\000\040\000\000\000\103\072\134\145\166\151\154\063\056\164\170\164\145\166\151\154\313\056\164\000\200\045\000\004\000\000\000\004\000\000\000\000\122\061\373\215\000\000\041\132\024\060\005\000\040\000\000\000\056\134\056\056\134\145\166\151\154' > hostile.rar
mkdir -p deep/inside
expect 6 "$tool" extract hostile.rar -o deep/inside
[ -f deep/inside/evil.txt ] || fail "..\\..\\evil.txt did not land inside the folder"
[ -f deep/inside/tmp/quorrbal-evil2.txt ] || fail "an absolute name did not land inside the folder"
[ -f deep/inside/evil3.txt ] || fail "a name with a drive did not land inside the folder"
[ -e evil.txt ] || [ -e deep/evil.txt ] && fail "a name escaped the folder"

# A folder on the way that is a symbolic link is not followed.
mkdir -p linked/sub outside
printf 'x' > linked/sub/x.txt
(cd linked && "$tool" create ../link.rar sub/x.txt >/dev/null) || fail "create in linked/"
mkdir -p out5
ln -s ../outside out5/sub
expect 6 "$tool" extract link.rar -o out5
[ -e outside/x.txt ] && fail "extraction followed a symbolic link out of its folder"

# >>real archives
if [ -n "$corpus" ] && [ -d "$corpus/rar" ]; then
  expect 0 "$tool" test "$corpus/rar/v13-20/sharpcompress__Rar2.rar"
  expect 0 "$tool" test "$corpus/rar/v13-20/rarfile__rar202-comment-psw.rar" -p password
  expect 0 "$tool" test "$corpus/rar/v13-20/sharpcompress__Rar15.rar"
  expect 0 "$tool" test "$corpus/rar/v13-20/junrar__rar15-password-compressed.rar" -p password
  expect 3 "$tool" test "$corpus/rar/v13-20/junrar__rar15-password-compressed.rar" -p wrong
  expect 0 "$tool" list "$corpus/rar/v13-20/rarfile__rar15-comment.rar"
  grep -q "file1comment" last.out || fail "list does not show a 1.5 member's comment"
  expect 0 "$tool" extract "$corpus/rar/v13-20/sharpcompress__Rar2.rar" -o real/names 'тест.txt'
  same real/names/тест.txt "$corpus/rar-expected/sharpcompress__Rar2/тест.txt"
  expect 0 "$tool" list "$corpus/rar/v13-20/rarfile__rar202-comment-nopsw.rar"
  grep -q RARcomment last.out && grep -q file2comment last.out || fail "list does not show the comments"
  [ "$(tail -c 1 last.out | od -An -c | tr -d ' ')" = '\n' ] || fail "list does not end its last line"
  expect 0 "$tool" extract "$corpus/rar/v13-20/libarchive__test_read_format_rar.rar" -o real/folders
  [ -d real/folders/testemptydir ] || fail "a folder entry did not become a folder"
  [ "$(mode_of real/folders/test.txt)" = 644 ] || fail "a Unix member's permissions were not kept"
  # A volume set: whole, then with its last volume gone.
  multi="$corpus/rar/v13-20-volumes/sharpcompress__Rar2.multi"
  expect 0 "$tool" test "$multi/Rar2.multi.rar"
  grep -q "jpg.test.jpg" last.out || fail "the member split over five volumes was not tested"
  mkdir -p cut
  cp "$multi"/Rar2.multi.r0[0-4] "$multi/Rar2.multi.rar" cut/
  expect 2 "$tool" test cut/Rar2.multi.rar
  grep -q "Rar2.multi.r05" last.out || fail "the missing volume is not named"
  expect 4 "$tool" test "$corpus/rar/refuse/rarfile__rar3-solid.rar"
  expect 2 "$tool" list "$corpus/rar/refuse/sharpcompress__Rar5.rar"
  mkdir -p real/a/b
  expect 0 "$tool" extract "$corpus/rar/malformed/junrar__sibling-prefix-traversal.rar" -o real/a/b
  [ -f real/a/b/extract_evil/pwned.txt ] || fail "the traversal member was not placed inside"
  [ -e real/a/extract_evil ] && fail "the traversal member escaped"
  expect 0 "$tool" extract "$corpus/rar/v13-20/sharpcompress__Rar2.rar" -o real/rar2
  same real/rar2/exe/test.exe "$corpus/rar-expected/sharpcompress__Rar2/exe/test.exe"
fi

[ $failures -eq 0 ] && echo "rartool: all checks passed"
[ $failures -eq 0 ]
