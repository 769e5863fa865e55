#!/usr/bin/env bash
# How zenity is found and run: the search of the PATH, a zenity that dies of
# a signal or will not stop, and what it inherits from the program. A
# stand-in takes zenity's place; it uses no PATH lookup of its own.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../lib/harness.sh"
bin=$1
root=$2
cleanup() {
  [ -s "$work/pids" ] && kill -9 $(cat "$work/pids") 2>/dev/null
}
make_work
mkdir "$work/bin" "$work/nothing"
data="$work/data"
with_fixture "$data"
# Each run sets the display it needs.
headless

converted="$banner"$'\n'"sunset.inc created "$'\n'"2 colors in gradient"$'\n'

# The stand-in: the file dialog answers with $STANDIN/path, the notice with
# nothing; $STANDIN/mode says how it misbehaves. Each call appends a line to
# $STANDIN/calls, and its open descriptors beyond 0 to 2 to $STANDIN/fds.
standin() {  # standin FILE
  cat >"$1" <<'STANDIN'
#!/bin/bash
echo "$1" >>"$STANDIN/calls"
# Listed by a child, so that the listing opens no descriptor here; 255 is
# bash's own copy of this script.
/bin/ls -l /proc/$$/fd >"$STANDIN/listing"
while read -r _ _ _ _ _ _ _ _ n _ target; do
  case $n in ''|0|1|2|255) ;; *) echo "$n $target" >>"$STANDIN/fds" ;; esac
done <"$STANDIN/listing"
[ -e /proc/$$/fd/0 ] || echo "$1" >>"$STANDIN/no-stdin"
case $(<"$STANDIN/mode") in
  signal) kill -KILL $$ ;;
  # Floods its pipes, then will not end when asked to.
  stubborn)
    trap '' TERM
    /usr/bin/head -c 1000000 /dev/zero
    echo $$ >>"$STANDIN/pids"
    exec /bin/sleep 600 ;;
esac
[ "$1" = --file-selection ] && echo "$(<"$STANDIN/path")"
exit 0
STANDIN
  chmod +x "$1"
}
standin "$work/bin/zenity"
export STANDIN=$work

# launch PATH INPUT: the program in data/ with a display, INPUT on its
# standard input (CLOSED: none at all), no descriptor beyond 0 to 2 of this
# script, and a time limit.
launch() {
  local path=$1 input=$2
  rm -f "$work/calls" "$work/fds" "$work/no-stdin"
  (
    cd "$data" || exit 99
    for fd in $(ls /proc/$BASHPID/fd); do
      [ "$fd" -gt 2 ] && eval "exec $fd>&-"
    done
    if [ "$input" = CLOSED ]; then
      PATH=$path DISPLAY=:7 /usr/bin/timeout 30 "$bin" <&- >"$work/stdout" 2>"$work/stderr"
    else
      printf '%s' "$input" | PATH=$path DISPLAY=:7 /usr/bin/timeout 30 "$bin" \
        >"$work/stdout" 2>"$work/stderr"
    fi
  )
  code=$?
}
expect_code() { [ "$code" = "$1" ] || { fail "exit code $code, want $1"; tail -c 500 "$work/stderr"; }; }
expect_calls() {
  local got
  got=$(wc -l <"$work/calls" 2>/dev/null || echo 0)
  [ "$got" = "$1" ] || fail "$got zenity calls, want $1"
}
expect_stdout() {
  cmp -s "$work/stdout" <(printf '%s' "$1") || { fail "standard output: $(od -c "$work/stdout" | head -5)"; }
}
expect_prompts() {
  local got
  got=$(grep -o "$prompt" "$work/stderr" | wc -l)
  [ "$got" = "$1" ] || fail "$got prompts, want $1"
}

printf '%s' "$data/sunset.json" >"$work/path"
echo >"$work/mode"

# ---- Where zenity is looked for ----
# A folder named zenity is no program: the search goes on.
case="a folder named zenity first on the PATH"
mkdir -p "$work/shadow/zenity"
launch "$work/shadow:$work/bin" ""
expect_code 0
expect_calls 2
expect_stdout ""
# An empty entry, first, in between or last, is the working directory.
cp "$work/bin/zenity" "$data/zenity"
for entry in "leading|:$work/nothing" "inner|$work/nothing::$work/nothing" "trailing|$work/nothing:"; do
  IFS='|' read -r where path <<<"$entry"
  case="an empty PATH entry, $where"
  rm -f "$data/sunset.inc"
  launch "$path" ""
  expect_code 0
  expect_calls 2
  expect_stdout ""
  [ -e "$data/sunset.inc" ] || fail "no include file"
done
rm "$data/zenity"

# ---- What zenity inherits ----
# Only its standard descriptors: neither the program's pipes nor its files.
case="descriptors"
launch "$work/bin" ""
expect_code 0
expect_calls 2
[ -s "$work/fds" ] && fail "zenity inherited: $(tr '\n' ';' <"$work/fds")"
# A standard input the caller closed is /dev/null for zenity, not a
# descriptor the program happened to open there.
case="standard input closed"
launch "$work/bin" CLOSED
expect_code 0
expect_calls 2
[ -s "$work/no-stdin" ] && fail "zenity ran without a standard input: $(cat "$work/no-stdin")"

# ---- A zenity that fails the hard way ----
# Killed by a signal: no answer, though it gave no exit status above 1.
# The terminal takes over for both dialogs.
case="zenity killed by a signal"
echo signal >"$work/mode"
launch "$work/bin" $'sunset.json\n'
expect_code 0
expect_calls 2
expect_prompts 1
expect_stdout "$converted"
grep -q "zenity failed; using the terminal" "$work/stderr" || fail "no message"

# Floods its pipes and ignores SIGTERM: it is killed, and the run goes on in
# the terminal within a few seconds.
case="zenity floods and ignores SIGTERM"
echo stubborn >"$work/mode"
launch "$work/bin" $'sunset.json\n'
expect_code 0
expect_prompts 1
expect_stdout "$converted"
[ "$(grep -c "zenity answered with more than 65536 bytes; using the terminal" "$work/stderr")" = 2 ] ||
  fail "no message for each flood"
for pid in $(cat "$work/pids" 2>/dev/null); do
  kill -0 "$pid" 2>/dev/null && fail "zenity $pid still runs"
done

finish "zenity edges: all cases passed"
