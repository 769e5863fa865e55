#!/usr/bin/env bash
# The zenity dialogs for real, on a headless X server: the file is chosen by
# typing its path into the file selection, the notice's text is read back
# through the X selection, and the include file is checked byte for byte.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../lib/harness.sh"
bin=$1
root=$2
shots=$3  # screenshots of failures go here
fixtures="$root/tests/e2e/fixtures"
cleanup() { stop_xvfb; }
make_work
rm -rf "$shots"  # only this run's screenshots (and pictures of the boxes)
after_fail() {
  # One screenshot per case, at its first failure.
  local shot
  shot="$shots/$(printf '%s' "$case" | tr -c 'a-z0-9' '_').png"
  [ "$shot" = "${last_shot:-}" ] && return
  last_shot=$shot
  echo "--- the program's standard error:"
  cat "$work/stderr" 2>/dev/null
  mkdir -p "$shots"
  timeout 10 import -window root "$shot" 2>/dev/null && echo "screenshot: $shot"
}

# A private home, so GTK writes nothing into the real one.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
export XDG_CACHE_HOME="$work/home/.cache" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/runtime" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY

# Xvfb picks a free display and writes its number to the descriptor. It must
# not reset when its last client leaves: a dialog that connects during the
# reset finds no display.
if ! start_xvfb "$work" -noreset; then
  echo "FAIL Xvfb did not start"; cat "$work/xvfb.log"; exit 1
fi

data="$work/data"
with_fixture "$data"

# wait_window REGEX: the id of the first visible window whose name matches,
# polled for at most 20 s. GTK maps a window before it takes keys: a short
# pause lets it settle.
wait_window() {
  local id
  for _ in $(seq 200); do
    id=$(timeout 5 xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1)
    [ -n "$id" ] && { sleep 0.5; echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
keys() { timeout 10 xdotool "$@"; }

# start_program [ARGUMENT...]: the program in data/, in the background.
start_program() {
  (cd "$data" && exec timeout 60 "$bin" "$@" >"$work/stdout" 2>"$work/stderr") &
  program=$!
}
# finish_program: waits at most 20 s for the program and sets code.
finish_program() {
  for _ in $(seq 200); do
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$program" 2>/dev/null && { fail "the program did not end"; kill "$program"; }
  wait "$program"
  code=$?
}

# choose PATH: types PATH into the file selection and confirms it. The dots
# of the title are escaped for the search's regular expression.
choose() {
  local id
  if ! id=$(wait_window '^Open \.json file - v\.02$'); then
    fail "no file selection window"; return 1
  fi
  keys windowfocus --sync "$id"
  keys key --clearmodifiers ctrl+l
  keys type --delay 5 "$1"
  # GTK completes the name in the background; Delete drops what it put after
  # the typed text once it has settled.
  sleep 0.5
  keys key Delete
  sleep 0.3
  keys key Return
}

# read_notice FILE [ICON]: waits for the notice, copies its text into FILE
# through the primary selection (the label is selectable) and closes it with
# OK. With ICON, the box must show that icon (box_icon.sh: error, warning or
# none); a picture of it stays in the screenshots' folder.
read_notice() {
  local id icon picture
  if ! id=$(wait_window '^Info:$'); then
    fail "no window titled Info:"; return 1
  fi
  if [ -n "${2:-}" ]; then
    mkdir -p "$shots"
    picture="$shots/box-$(printf '%s' "$case" | tr -c 'a-z0-9' '_').png"
    timeout 10 import -window "$id" "$picture" 2>/dev/null
    icon=$(bash "$root/tests/desktop/box_icon.sh" "$picture")
    [ "$icon" = "$2" ] || fail "the box shows icon '$icon', want $2 (see $picture)"
  fi
  keys windowfocus --sync "$id"
  : >"$1"
  # Focus may start on the label or on OK: move until the label's text is
  # what ctrl+a selects.
  for _ in 1 2 3 4; do
    keys key shift+Tab ctrl+a
    sleep 0.2
    timeout 5 xclip -o -selection primary >"$1" 2>/dev/null
    [ -s "$1" ] && break
  done
  keys key Tab Return
}

case="a chosen file"
start_program
choose "$data/sunset.json"
read_notice "$work/notice" none
finish_program
[ "$code" = 0 ] || fail "exit code $code, want 0"
cmp -s "$data/sunset.inc" "$fixtures/sunset.inc" || fail "include bytes"
printf '%s\n' "$banner" "sunset.inc created " "2 colors in gradient" |
  cmp -s - "$work/notice" || { fail "notice text"; od -c "$work/notice" | head; }
[ -s "$work/stdout" ] && fail "output on the terminal: $(cat "$work/stdout")"

# Markup characters in the name show literally.
case="a name with markup characters"
name='a&b <i>x'
cp "$fixtures/sunset.json" "$data/$name.json"
start_program
choose "$data/$name.json"
read_notice "$work/notice"
finish_program
[ "$code" = 0 ] || fail "exit code $code, want 0"
[ -e "$data/$name.inc" ] || fail "no include file"
printf '%s\n' "$banner" "$name.inc created " "2 colors in gradient" "declared as a_b__i_x" |
  cmp -s - "$work/notice" || { fail "notice text"; od -c "$work/notice" | head; }

# Files given by the desktop launcher: no file selection, one box with both
# summaries, the error icon since one was not converted.
case="files from the desktop"
cp "$data/sunset.json" "$data/second.json"
start_program --desktop "$data/second.json" "$data/none.json"
read_notice "$work/notice" error
finish_program
[ "$code" = 1 ] || fail "exit code $code, want 1"
[ -e "$data/second.inc" ] || fail "no include file"
printf '%s\n' "$banner" "second.inc created " "2 colors in gradient" "" \
  "none.inc not created " "0 colors in gradient" "cannot open $data/none.json: not found" |
  cmp -s - "$work/notice" || { fail "notice text"; od -c "$work/notice" | head -20; }

# A created include with a warning line: the warning icon, exit code 0.
case="a warning"
printf '    "color": "#GG0000",\r\n' >"$data/odd.json"
start_program --desktop "$data/odd.json"
read_notice "$work/notice" warning
finish_program
[ "$code" = 0 ] || fail "exit code $code, want 0"
printf '%s\n' "$banner" "odd.inc created " "1 colors in gradient" \
  "1 color codes not found in hex-bin.txt (first in stop 1: #GG0000)" \
  "0 positions but 1 colors; stops paired in file order" |
  cmp -s - "$work/notice" || { fail "notice text"; od -c "$work/notice" | head -20; }

# A file name that is not UTF-8: zenity takes only UTF-8 text, so the box
# shows each such byte as U+FFFD instead of failing and leaving the summary
# on a standard output nobody sees.
case="a name that is not UTF-8"
name=$'dawn \xff\xfe'
cp "$fixtures/sunset.json" "$data/$name.json"
start_program --desktop "$data/$name.json"
read_notice "$work/notice"
finish_program
[ "$code" = 0 ] || fail "exit code $code, want 0"
[ -e "$data/$name.inc" ] || fail "no include file"
printf '%s\n' "$banner" $'dawn \ufffd\ufffd.inc created ' "2 colors in gradient" \
  "declared as dawn___" | cmp -s - "$work/notice" || { fail "notice text"; od -c "$work/notice" | head; }
[ -s "$work/stdout" ] && fail "output on the terminal: $(cat "$work/stdout")"

case="cancel"
start_program
if id=$(wait_window '^Open \.json file - v\.02$'); then
  keys windowfocus --sync "$id"
  keys key Escape
else
  fail "no file selection window"
fi
read_notice "$work/notice"
finish_program
[ "$code" = 0 ] || fail "exit code $code, want 0"
printf 'canceled' | cmp -s - "$work/notice" || { fail "notice text"; od -c "$work/notice" | head; }

finish "zenity under Xvfb: all cases passed"
