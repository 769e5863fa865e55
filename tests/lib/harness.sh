# What the shell test scripts share. A script sources it first thing:
#
#   . "$(dirname "${BASH_SOURCE[0]}")/../lib/harness.sh"
#
# and has then: fail and finish (with the count in $failures), the program's
# banner and prompt, headless, a work folder removed at the end, the
# fixture copied into a folder, a test for a sanitized build, a headless X
# server, and gradient files in the editor's layout.

banner="Tintgrove 0.2  orlavex 03.20.2026"
prompt="Open .json file - v.02: "
failures=0
case=

# fail MESSAGE...: one failure, shown at once, under the case in $case if
# there is one. A script that keeps more of a failure (a screenshot)
# defines after_fail, which runs after each.
fail() {
  echo "FAIL ${case:+$case: }$*"
  failures=$((failures + 1))
  if declare -F after_fail >/dev/null; then after_fail; fi
  return 0
}

# finish SUMMARY: the end of the script: SUMMARY and exit 0 when nothing
# failed, the number of failures and exit 1 otherwise.
finish() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures failures"
    exit 1
  fi
  echo "$1"
  exit 0
}

# headless: the program works in the terminal (no display to show dialogs
# on), and the system's messages come untranslated.
headless() {
  unset DISPLAY WAYLAND_DISPLAY
  export LC_ALL=C
}

# make_work: a new folder in $work, removed when the script exits. A script
# with more to undo first (processes, mounts) defines cleanup.
make_work() {
  work=$(mktemp -d)
  trap 'if declare -F cleanup >/dev/null; then cleanup; fi; rm -rf "$work"' EXIT
}

# with_fixture FOLDER: hex-bin.txt and the sunset fixture (two stops, whose
# include is tests/e2e/fixtures/sunset.inc) copied into FOLDER, made if it
# is not there. Needs $root, the source tree.
with_fixture() {
  mkdir -p "$1"
  cp "$root/data/hex-bin.txt" "$root/tests/e2e/fixtures/sunset.json" "$1/"
}

# sanitized PROGRAM: true for a build with AddressSanitizer, where address
# space limits do not work.
sanitized() {
  # Read whole first: with pipefail, "nm | grep -q" fails when grep stops
  # reading early.
  case $(nm "$1" 2>/dev/null; ldd "$1" 2>/dev/null) in
    *__asan_init*|*libasan*) return 0 ;;
  esac
  return 1
}

# start_xvfb FOLDER [OPTION...]: a headless X server on a display it picks
# itself, exported as DISPLAY; its process in $xvfb_pid, its log in
# FOLDER/xvfb.log. False when it does not start within ten seconds.
start_xvfb() {
  local folder=$1 display
  shift
  Xvfb -displayfd 3 "$@" -nolisten tcp -screen 0 1024x768x24 3>"$folder/display" \
    >"$folder/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$folder/display" ] && break
    sleep 0.1
  done
  display=$(tr -dc '0-9' <"$folder/display")
  [ -n "$display" ] || return 1
  export DISPLAY=:$display
}

# stop_xvfb: the X server of start_xvfb ended, if there is one.
stop_xvfb() {
  if [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null; then
    wait "$xvfb_pid" 2>/dev/null
  fi
  return 0
}

# editor_gradient [NAME] <STOPS: a gradient file in the editor's layout (as
# data/*.json: CR LF, one member per line, every key indented by four
# spaces) on standard output. Each line of STOPS is "POSITION RRGGBB
# [OPACITY]", the position and the opacity as JSON text; a "-" leaves the
# position or the colour out.
editor_gradient() {
  local position color opacity members i first=true
  printf '{\r\n'
  [ -z "${1:-}" ] || printf '    "name": "%s",\r\n' "$1"
  printf '    "stops": [\r\n'
  while read -r position color opacity; do
    $first || printf '    },\r\n'
    first=false
    members=()
    [ "$position" = - ] || members+=("\"position\": $position")
    [ "$color" = - ] || members+=("\"color\": \"#$color\"")
    [ -z "$opacity" ] || members+=("\"opacity\": $opacity")
    printf '    {\r\n'
    for i in "${!members[@]}"; do
      printf '    %s' "${members[i]}"
      [ "$i" -lt $((${#members[@]} - 1)) ] && printf ','
      printf '\r\n'
    done
  done
  $first || printf '    }\r\n'
  printf '    ]\r\n}\r\n'
}
