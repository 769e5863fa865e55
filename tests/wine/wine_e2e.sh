#!/usr/bin/env bash
# tintgrove.exe end to end under Wine on a headless X server: the open-file
# dialog is driven with xdotool (or, for names xdotool cannot type, with the
# dialog_probe helper), the message box text is read back exactly by the
# helper and the box is dismissed with Return.
#
#   wine_e2e.sh WINE_RUN PREFIX TINTGROVE_EXE PROBE_EXE SOURCE_ROOT WORK
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../lib/harness.sh"
wine_run=$1
prefix=$2
exe=$3
probe=$4
root=$5
work=$6
fixtures=$root/tests/e2e/fixtures

rm -rf "$work"
mkdir -p "$work"
export WINEPREFIX=$prefix WINEDEBUG=-all LC_ALL=C.UTF-8

cleanup() {
  timeout 20 wineserver -k >/dev/null 2>&1
  stop_xvfb
}
trap cleanup EXIT

die() {
  echo "wine e2e: $*" >&2
  exit 1
}

# The prefix (created on first use) and, with no window manager, windows
# that Wine itself focuses and closes without a stall.
env -u DISPLAY "$wine_run" "$prefix" reg add 'HKCU\Software\Wine\X11 Driver' \
  /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 || die "wine reg add failed"
# Let the server (started without a display) go before the runs.
timeout 60 wineserver -w || die "wineserver did not stop"

# Xvfb picks a free display and writes its number when it is ready.
start_xvfb "$work" || die "Xvfb did not start (see $work/xvfb.log)"

# The Windows name of a path of this machine (drive Z: is the root).
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# --- one run of the program ---------------------------------------------
case_dir=
program_pid=
program_running=

# A failure while the program is up leaves a picture of the screen and a list
# of the windows and the focus, each failure under a name of its own. Once
# the program has ended the screen is empty, so nothing is taken then (a
# second failure of the same case used to replace the picture of the first
# with a black one).
after_fail() {
  [ -n "$program_running" ] || return 0
  local shot="$work/$case-failure-$failures"
  if timeout 20 import -window root "$shot.png" 2>/dev/null; then
    echo "  screenshot: $shot.png"
  fi
  {
    echo "keyboard focus: $(xdotool getwindowfocus -f 2>/dev/null)"
    xwininfo -root -tree
  } >"$shot.txt" 2>&1
}

# start CASE [ARGUMENT...]: a folder of its own with the table, and the
# program in it, given the arguments.
start() {
  case=$1
  shift
  case_dir=$work/$case
  mkdir -p "$case_dir"
  cp "$root/data/hex-bin.txt" "$case_dir/"
  (cd "$case_dir" && exec timeout 120 "$wine_run" "$prefix" "$exe" "$@") \
    >"$case_dir/stdout" 2>"$case_dir/stderr" &
  program_pid=$!
  program_running=1
}

# Waits for the program to end; its exit code is the return value.
reap() {
  local code=0
  wait "$program_pid" || code=$?
  program_running=
  return "$code"
}

# After a failure: the program must not outlive its case.
abandon() {
  timeout 20 wineserver -k >/dev/null 2>&1
  reap
}

# The id of the first mapped window whose title matches, within SECONDS.
wait_window() {
  local pattern=$1 seconds=$2 id
  for _ in $(seq $((seconds * 10))); do
    id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# Gives a mapped window the keyboard focus and waits until the server has
# put it there. Wine focuses its unmanaged windows itself, but with one-shot
# requests that the server may refuse: one made before the window is mapped,
# or one whose time stamp (Wine's estimate of the server's clock) is ahead of
# that clock or behind the last focus change. When every request for the
# message box was refused, the box sat unfocused and the case failed although
# the program had done its part. With no window manager, the test does what
# one would do.
focus_window() {
  local id=$1
  for _ in $(seq 20); do
    [ "$(xdotool getwindowfocus -f 2>/dev/null)" = "$id" ] && return 0
    timeout 5 xdotool windowfocus --sync "$id" >/dev/null 2>&1
  done
  [ "$(xdotool getwindowfocus -f 2>/dev/null)" = "$id" ]
}

probe() { timeout 60 "$wine_run" "$prefix" "$probe" "$@" 2>>"$case_dir/probe.log"; }

# The open-file dialog, shown as asked, focused and ready for keys.
dialog_ready() {
  local id box
  if ! box=$(probe file-box 30); then
    fail "no open-file dialog"
  elif [ "$box" != $'file.json\njson (*.json)' ]; then
    fail "dialog proposes '$box'"
  elif ! id=$(wait_window '^Open \.json file - v\.02$' 30); then
    fail "dialog window not found"
  elif ! focus_window "$id"; then
    fail "dialog never got the focus"
  else
    return 0
  fi
  abandon
  return 1
}

# close_notice EXPECTED-TEXT EXPECTED-EXIT [ICON]: reads the notice (and, when
# ICON is given, which icon it shows: "error", "warning" or "none"),
# dismisses it with Return and checks how the program ended. The helper
# tells whether the box has an icon; the icon's colours in a picture of the
# box (kept as box-CASE.png) tell which.
close_notice() {
  local expected=$1 expected_code=$2 expected_icon=${3:-} text id code icon shown
  text=$(probe notice 30; printf x)
  text=${text%x}
  if [ -n "$expected_icon" ]; then
    shown=$(probe icon 30)
    [ "$shown" = "$([ "$expected_icon" = none ] && echo none || echo icon)" ] ||
      fail "the helper finds icon: $shown, want $expected_icon"
    if id=$(wait_window '^Info:$' 30); then
      timeout 20 import -window "$id" "$work/box-$case.png" 2>/dev/null
      icon=$(bash "$root/tests/desktop/box_icon.sh" "$work/box-$case.png")
      [ "$icon" = "$expected_icon" ] ||
        fail "the box shows icon '$icon', want $expected_icon (see $work/box-$case.png)"
    fi
  fi
  # Compared while the box is still up, so that a failure shows it.
  if [ "$text" != "$expected" ]; then
    fail "notice differs"
    echo "--- got";  printf '%s' "$text" | od -c | head -n 20
    echo "--- want"; printf '%s' "$expected" | od -c | head -n 20
  fi
  if id=$(wait_window '^Info:$' 30) && focus_window "$id"; then
    xdotool key Return
    reap
    code=$?
  else
    fail "no message box to dismiss"
    abandon
    code=none
  fi
  [ "$code" = "$expected_code" ] ||
    fail "exit code $code, want $expected_code"
  # Nothing may be left running before the next case.
  timeout 30 wineserver -w || timeout 20 wineserver -k
}

type_path() {
  xdotool type --delay 5 -- "$1"
  xdotool key Return
}

# --- the cases -------------------------------------------------------------

# Happy path: the include file is byte for byte what the POSIX build writes,
# and the dialogs run on version 6 of the common controls.
WINEDEBUG=-all,+loaddll start happy-path
cp "$fixtures/sunset.json" "$case_dir/"
if dialog_ready; then
  type_path "$(windows_path "$case_dir/sunset.json")"
  close_notice "$banner"$'\r'"sunset.inc created "$'\r'"2 colors in gradient"$'\r' 0 none
  cmp -s "$case_dir/sunset.inc" "$fixtures/sunset.inc" ||
    fail "sunset.inc differs from $fixtures/sunset.inc"
  grep -q 'common-controls_6595b64144ccf1df_6\.0\.[^\\]*\\\\COMCTL32\.dll' \
    "$case_dir/stderr" || fail "common controls 6 not loaded"
fi

# Escape cancels: no include file, the table still read, exit 0.
start cancel
cp "$fixtures/sunset.json" "$case_dir/"
if dialog_ready; then
  xdotool key Escape
  close_notice "canceled" 0
  [ ! -e "$case_dir/sunset.inc" ] || fail "cancel wrote sunset.inc"
fi

# A name typed in an existing folder that holds no such file.
start missing-gradient
if dialog_ready; then
  missing=$(windows_path "$case_dir/missing.json")
  type_path "$missing"
  close_notice "$banner"$'\r'"missing.inc not created "$'\r'"0 colors in gradient"$'\r'"cannot open $missing: not found"$'\r' 1 error
  [ -z "$(ls "$case_dir" | grep -v -e hex-bin.txt -e stdout -e stderr -e probe.log)" ] ||
    fail "files appeared: $(ls "$case_dir")"
fi

# The 260-character buffer: a path of 259 characters and its NUL fit (the
# file is missing: "cannot open"); one of 260 does not, and the dialog
# returns nothing. (Wine's dialog copies the typed path into a 260-character
# buffer of its own without a bound, so much longer paths crash Wine itself.)
long_path() {
  local total=$1 folder
  folder=$(windows_path "$case_dir")'\'
  printf '%s%s.json' "$folder" \
    "$(printf 'g%.0s' $(seq $((total - ${#folder} - 5))))"
}

start longest-path
if dialog_ready; then
  long=$(long_path 259)
  [ ${#long} = 259 ] || die "path of ${#long} characters"
  base=${long##*\\}
  base=${base%.json}
  type_path "$long"
  close_notice "$banner"$'\r'"$base.inc not created "$'\r'"0 colors in gradient"$'\r'"cannot open $long: not found"$'\r' 1
fi

start too-long-path
if dialog_ready; then
  long=$(long_path 260)
  [ ${#long} = 260 ] || die "path of ${#long} characters"
  type_path "$long"
  close_notice "canceled" 0
fi

# A name outside the ANSI code page, put in by the helper: the wide path
# reaches the file system unchanged in both directions.
start wide-name
name=$'\u65e5\u6ca1 gr\u00fcn'
cp "$fixtures/sunset.json" "$case_dir/$name.json"
if probe choose 30 "$(windows_path "$case_dir/$name.json")"; then
  close_notice "$banner"$'\r'"$name.inc created "$'\r'"2 colors in gradient"$'\r'"declared as ___gr_n"$'\r' 0
  [ -s "$case_dir/$name.inc" ] || fail "$name.inc not written"
else
  fail "could not fill the dialog"
  abandon
fi

# Files given as arguments, as drag and drop, "Open with" and "Send to" give
# them: no dialog, one message box with every summary, the error icon since
# one failed. The include is named by the same rule as on Linux: ".json" in any
# case, else the last extension, goes. A gradient whose name is a device's
# ("aux.txt") is not read and its include, aux.inc, is not written (an
# include's name is a device's only when its gradient's is), a mended name is
# told, an existing include is replaced, and a relative path is taken from
# the working folder.
# The case's own folder holds the gradients (start adds the table).
mkdir -p "$work/arguments"
for name in sunset.json "sunset-2 v.1.json" aux.txt colors.txt Dawn.JSON sunset.json.bak; do
  cp "$fixtures/sunset.json" "$work/arguments/$name"
done
printf 'old include\r\n' >"$work/arguments/sunset.inc"
folder=$(windows_path "$work/arguments")
start arguments "$folder\\sunset.json" "$folder\\missing.json" "$folder\\aux.txt" \
  "sunset-2 v.1.json" colors.txt Dawn.JSON sunset.json.bak
close_notice "$banner"$'\r'"sunset.inc created "$'\r'"2 colors in gradient"$'\r'$'\r'\
"missing.inc not created "$'\r'"0 colors in gradient"$'\r'"cannot open $folder\\missing.json: not found"$'\r'$'\r'\
"aux.inc not created "$'\r'"0 colors in gradient"$'\r'"cannot open $folder\\aux.txt: not a regular file"$'\r'$'\r'\
"sunset-2 v.1.inc created "$'\r'"2 colors in gradient"$'\r'"declared as sunset_2_v_1"$'\r'$'\r'\
"colors.inc created "$'\r'"2 colors in gradient"$'\r'$'\r'\
"Dawn.inc created "$'\r'"2 colors in gradient"$'\r'$'\r'\
"sunset.json.inc created "$'\r'"2 colors in gradient"$'\r'"declared as sunset_json"$'\r' 1 error
cmp -s "$work/arguments/sunset.inc" "$fixtures/sunset.inc" ||
  fail "sunset.inc not replaced by the include"
[ -s "$work/arguments/sunset-2 v.1.inc" ] || fail "the relative path's include not written"
for name in colors Dawn sunset.json; do
  [ -s "$work/arguments/$name.inc" ] || fail "$name.inc not written"
done
[ -e "$work/arguments/aux.inc" ] && fail "aux.inc written"
[ -z "$(ls "$work/arguments" | grep -v -e '\.json$' -e '\.inc$' -e '^aux\.txt$' -e '^hex-bin\.txt$' \
        -e '^colors\.txt$' -e '^Dawn\.JSON$' -e '^sunset\.json\.bak$' \
        -e '^stdout$' -e '^stderr$' -e '^probe\.log$')" ] ||
  fail "files left beside the includes: $(ls "$work/arguments")"

# A written include with a warning line: the warning icon, exit code 0.
mkdir -p "$work/codes-not-found"
printf '    "color": "#GG0000",\r\n' >"$work/codes-not-found/odd.json"
start codes-not-found odd.json
close_notice "$banner"$'\r'"odd.inc created "$'\r'"1 colors in gradient"$'\r'"1 color codes not found in hex-bin.txt (first in stop 1: #GG0000)"$'\r'"0 positions but 1 colors; stops paired in file order"$'\r' 0 warning

# Files dropped on a shortcut that passes --srgb: the include has the
# default one's header, its stops in linear light (FF8000's 80 is 0.215861)
# with entries between them, and the box says so.
mkdir -p "$work/srgb"
cp "$fixtures/sunset.json" "$work/srgb/"
start srgb --srgb "$(windows_path "$work/srgb/sunset.json")"
close_notice "$banner"$'\r'"sunset.inc created "$'\r'"2 colors in gradient"$'\r'"colors written as srgb"$'\r' 0
cmp -s <(head -n 7 "$work/srgb/sunset.inc") <(head -n 7 "$fixtures/sunset.inc") ||
  fail "sunset.inc's header is not the default include's"
for entry in "    [0.000   rgb <0.000000, 0.000000, 0.000000>]" \
  "    [1.000   rgb <1.000000, 0.215861, 0.000000>]"; do
  grep -qxF "$entry"$'\r' "$work/srgb/sunset.inc" || fail "no entry $entry"
done
[ "$(grep -c '^    \[' "$work/srgb/sunset.inc")" -gt 2 ] ||
  fail "no entries between the stops"

# Gradients in other JSON layouts: read as JSON, the same include as the
# editor's layout gives; a file that is no JSON tells why and where, and
# valid JSON without stops says just that.
mkdir -p "$work/json"
printf '{"name":"sunset","stops":[{"color":"#000000","position":0},{"position":1E0,"color":"#FF8000"}]}' \
  >"$work/json/sunset.json"
printf '{\r\n  "stops": [\r\n    {"position": 0.5 "color": "#000000"}\r\n  ]\r\n}\r\n' \
  >"$work/json/broken.json"
printf '{"stops": []}' >"$work/json/empty.json"
folder=$(windows_path "$work/json")
start json "$folder\\sunset.json" "$folder\\broken.json" "$folder\\empty.json"
close_notice "$banner"$'\r'"sunset.inc created "$'\r'"2 colors in gradient"$'\r'"read as JSON"$'\r'$'\r'\
"broken.inc not created "$'\r'"0 colors in gradient"$'\r'\
"no color stops found in broken.json: not JSON (line 3, column 22: missing comma or })"$'\r'$'\r'\
"empty.inc not created "$'\r'"0 colors in gradient"$'\r'"no color stops found in empty.json"$'\r' 1
cmp -s "$work/json/sunset.inc" "$fixtures/sunset.inc" ||
  fail "sunset.inc read as JSON differs from $fixtures/sunset.inc"

# A long gradient, read on two threads that share its reads at offsets:
# the sunset's two stops 15,000 times over, its include their two entries
# as often.
mkdir -p "$work/long"
python3 - "$fixtures/sunset.json" "$fixtures/sunset.inc" "$work/long" <<'PY'
import sys
json_lines = open(sys.argv[1], "rb").read().split(b"\r\n")
inc_lines = open(sys.argv[2], "rb").read().split(b"\r\n")
pairs = 15000
pair = b"\r\n".join(json_lines[3:11])  # the two stops' objects, "{" to "}"
body = b"\r\n".join(json_lines[:3]) + b"\r\n" + b",\r\n".join([pair] * pairs) + b"\r\n"
open(sys.argv[3] + "/long.json", "wb").write(body + b"\r\n".join(json_lines[11:]))
head = b"\r\n".join(inc_lines[:7]).replace(b"sunset", b"long").replace(b"counts: 2", b"counts: %d" % (2 * pairs))
entries = b"\r\n".join(inc_lines[7:9])
open(sys.argv[3] + "/expected.inc", "wb").write(
    head + b"\r\n" + b"\r\n".join([entries] * pairs) + b"\r\n" + b"\r\n".join(inc_lines[9:]))
PY
start long "$(windows_path "$work/long")\\long.json"
close_notice "$banner"$'\r'"long.inc created "$'\r'"30000 colors in gradient"$'\r'\
"POV-Ray accepts at most 256 colors per color_map"$'\r' 0
cmp -s "$work/long/long.inc" "$work/long/expected.inc" ||
  fail "long.inc differs from $work/long/expected.inc"

# The shortcut for assumed_gamma 1.0, double-clicked: its dialog says what
# it converts for.
start srgb-asks --srgb
if id=$(wait_window '^Open \.json file - v\.02 \(for assumed_gamma 1\.0\)$' 60) &&
   focus_window "$id"; then
  timeout 20 import -window root "$work/srgb-dialog.png" 2>/dev/null
  xdotool key Escape
  close_notice "canceled" 0
else
  fail "no dialog titled for assumed_gamma 1.0"
  abandon
fi

# Windows' own way of asking for the help: the box of --help, exit code 0.
for spelling in '/?' --help; do
  start "help-${spelling//[^a-z]/}" "$spelling"
  text=$(probe notice 30 Tintgrove; printf x)
  text=${text%x}
  grep -q '^Usage: tintgrove.exe ' <<<"$text" || fail "$spelling shows: $text"
  grep -q -- '--help or /?: show this box' <<<"$text" || fail "$spelling: no /? in the help"
  if id=$(wait_window '^Tintgrove$' 30) && focus_window "$id"; then
    timeout 20 import -window "$id" "$work/box-help.png" 2>/dev/null
    xdotool key Return
    reap
    code=$?
    [ "$code" = 0 ] || fail "$spelling: exit code $code, want 0"
  else
    fail "$spelling: no box titled Tintgrove"
    abandon
  fi
  timeout 30 wineserver -w || timeout 20 wineserver -k
done

[ "$failures" = 0 ] || echo "wine e2e: the cases' files are in $work"
finish "wine e2e: all cases passed"
