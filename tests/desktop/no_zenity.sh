#!/usr/bin/env bash
# A desktop without zenity: the program must not end unseen. It says so on
# standard error and through the first of notify-send, kdialog and xmessage
# that works, converts nothing and exits 1. Stand-ins of those three, on a
# PATH that holds nothing else, record how they were called.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../lib/harness.sh"
bin=$1
root=$2
make_work
mkdir "$work/bin"
data="$work/data"
with_fixture "$data"

text="Tintgrove cannot show its dialogs: zenity is not installed. Install the zenity package, or run tintgrove in a terminal."

# standin NAME STATUS: a program that records its arguments in calls/NAME
# and ends with STATUS.
standin() {
  printf '#!/bin/bash\nprintf "%%s\\0" "$0" "$@" >"%s/calls/%s"\nexit %s\n' \
    "$work" "$1" "$2" >"$work/bin/$1"
  chmod +x "$work/bin/$1"
}
# start CASE NAME:STATUS...: a fresh record and these stand-ins only.
start() {
  case=$1
  shift
  rm -rf "$work/calls" "$work/bin"/* "$data/sunset.inc"
  mkdir "$work/calls"
  local way
  for way in "$@"; do standin "${way%:*}" "${way#*:}"; done
}
# launch DISPLAY ARGUMENT...: the program in data/, input from /dev/null.
launch() {
  local display=$1
  shift
  (cd "$data" && timeout 20 env -u WAYLAND_DISPLAY DISPLAY="$display" PATH="$work/bin" \
     "$bin" "$@" </dev/null >"$work/stdout" 2>"$work/stderr")
  code=$?
}
expect_told() { # expect_told PROGRAM ARGUMENT...: the one way used, as called
  local program=$1 called
  shift
  called=$(ls "$work/calls" | tr '\n' ' ')
  [ -e "$work/calls/$program" ] || { fail "$program not called (called: $called)"; return; }
  cmp -s "$work/calls/$program" <(printf '%s\0' "$work/bin/$program" "$@") || {
    fail "$program called as $(tr '\0' '|' <"$work/calls/$program")"
  }
}
expect_failed_run() { # the exit code, the terminal's line, nothing written
  [ "$code" = 1 ] || fail "exit code $code, want 1"
  grep -qxF "tintgrove: $text" "$work/stderr" || fail "standard error: $(cat "$work/stderr")"
  [ -s "$work/stdout" ] && fail "standard output: $(cat "$work/stdout")"
  [ -e "$data/sunset.inc" ] && fail "an include was written"
}

notify=(--urgency=critical --icon=dialog-error Tintgrove "$text")
kdialog=(--title Tintgrove --error "$text")
xmessage=(-center -title Tintgrove "Tintgrove cannot show its dialogs:
zenity is not installed.
Install the zenity package, or run tintgrove in a terminal.")

# The desktop entry with no file, its action, and files dropped on it.
for arguments in "--desktop" "--desktop --srgb" "--desktop $data/sunset.json"; do
  start "notify-send: $arguments" notify-send:0 kdialog:0 xmessage:0
  # shellcheck disable=SC2086
  launch :7 $arguments
  expect_failed_run
  expect_told notify-send "${notify[@]}"
  [ "$(ls "$work/calls")" = notify-send ] || fail "more than one way: $(ls "$work/calls")"
done

start "no notification service" notify-send:1 kdialog:0 xmessage:0
launch :7 --desktop
expect_failed_run
expect_told kdialog "${kdialog[@]}"
[ -e "$work/calls/xmessage" ] && fail "xmessage called after kdialog worked"

start "only xmessage" xmessage:0
launch :7 --desktop "$data/sunset.json"
expect_failed_run
expect_told xmessage "${xmessage[@]}"

start "nothing to show it with"
launch :7 --desktop
expect_failed_run

# Started with no file and no terminal to ask on, from a launcher of the
# user's own without --desktop: the same.
start "no terminal" notify-send:0
launch :7
expect_failed_run
expect_told notify-send "${notify[@]}"

# Typed in a terminal on the desktop: the prompt asks instead.
if script=$(command -v script); then
  start "a terminal" notify-send:0
  out=$(cd "$data" && printf 'sunset.json\n' | timeout 20 env -u WAYLAND_DISPLAY DISPLAY=:7 \
          PATH="$work/bin" TERM=dumb SHELL=/bin/sh "$script" -qec "'$bin'" /dev/null 2>&1)
  code=$?
  [ "$code" = 0 ] || fail "exit code $code, want 0: $out"
  grep -q 'zenity is not installed; asking here' <<<"$out" || fail "not told: $out"
  grep -q 'sunset.inc created' <<<"$out" || fail "not converted: $out"
  [ -z "$(ls "$work/calls")" ] || fail "the desktop was told: $(ls "$work/calls")"
fi

# No display: the terminal, as ever, and no desktop tool is called.
start "no display" notify-send:0 kdialog:0 xmessage:0
launch "" --desktop "$data/sunset.json"
[ "$code" = 0 ] || fail "exit code $code, want 0"
grep -q 'sunset.inc created' "$work/stdout" || fail "standard output: $(cat "$work/stdout")"
[ -z "$(ls "$work/calls")" ] || fail "called: $(ls "$work/calls")"

finish "no zenity: all cases passed"
