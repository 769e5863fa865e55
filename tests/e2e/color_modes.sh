#!/usr/bin/env bash
# --srgb and --opacity in every way of starting the program: files as
# arguments, the terminal prompt, the file dialog and --desktop (a stand-in
# zenity answers and records the notice). Each include is the default one
# byte for byte, with only the colour keyword changed (and the transmit
# added); the summary names the mode.
set -uo pipefail
bin=$(realpath "$1")
root=$2
fixtures=$root/tests/e2e/fixtures
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/data" "$work/answer"
data=$work/data
cp "$root/data/hex-bin.txt" "$fixtures/sunset.json" "$data/"
banner="Tintgrove 0.2  orlavex 03.20.2026"
failures=0
fail() { echo "FAIL $case: $*"; failures=$((failures + 1)); }

# The stand-in zenity: the file selection answers answer/path, a notice is
# kept in answer/notice (its --text, a lone CR between lines).
cat >"$work/bin/zenity" <<'STANDIN'
#!/usr/bin/env bash
case $1 in
  --file-selection) cat "$STANDIN/answer/path"; echo ;;
  *) for a in "$@"; do [ "${a#--text=}" != "$a" ] && printf '%s' "${a#--text=}" >"$STANDIN/answer/notice"; done ;;
esac
exit 0
STANDIN
chmod +x "$work/bin/zenity"
export STANDIN=$work

# The default include of the fixture, from outside the program; the srgb
# one differs in the keyword alone.
default=$fixtures/sunset.inc
sed 's/   rgb </   srgb </' "$default" >"$work/srgb.inc"
sed 's/   rgb <\([^>]*\)>/   rgbt <\1, 0.000>/' "$default" >"$work/rgbt.inc"
sed 's/   rgb <\([^>]*\)>/   srgbt <\1, 0.000>/' "$default" >"$work/srgbt.inc"
[ "$(grep -c '   srgb <' "$work/srgb.inc")" = 2 ] && [ "$(grep -c ', 0.000>]' "$work/srgbt.inc")" = 2 ] ||
  { case=setup; fail "the expected includes were not made"; }

# run HOW FLAGS...: converts data/sunset.json the way HOW says; the summary
# lands in $work/summary, one line each.
run() {
  local how=$1
  shift
  rm -f "$data/sunset.inc" "$work/answer/notice"
  case $how in
    arguments)
      (cd "$data" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$bin" "$@" sunset.json \
        </dev/null >"$work/summary" 2>"$work/err") ;;
    prompt)
      (cd "$data" && printf 'sunset.json\n' |
        env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$bin" "$@" >"$work/summary" 2>"$work/err") ;;
    dialog)
      printf '%s' "$data/sunset.json" >"$work/answer/path"
      (cd "$data" && PATH="$work/bin:$PATH" DISPLAY=:97 timeout 20 "$bin" "$@" \
        </dev/null >"$work/out" 2>"$work/err") ;;
    desktop)
      (cd "$data" && PATH="$work/bin:$PATH" DISPLAY=:97 timeout 20 "$bin" --desktop "$@" \
        "$data/sunset.json" </dev/null >"$work/out" 2>"$work/err") ;;
    desktop-dialog)
      printf '%s' "$data/sunset.json" >"$work/answer/path"
      (cd "$data" && PATH="$work/bin:$PATH" DISPLAY=:97 timeout 20 "$bin" --desktop "$@" \
        </dev/null >"$work/out" 2>"$work/err") ;;
  esac
  code=$?
  if [ -e "$work/answer/notice" ]; then
    tr '\r' '\n' <"$work/answer/notice" >"$work/summary"
  elif [ "$how" != arguments ] && [ "$how" != prompt ]; then
    echo "no notice" >"$work/summary"
  fi
}

for how in arguments prompt dialog desktop desktop-dialog; do
  for mode in default srgb rgbt srgbt; do
    case="$how, $mode"
    case $mode in
      default) flags=(); expected=$default; lines=() ;;
      srgb) flags=(--srgb); expected=$work/srgb.inc; lines=("colors written as srgb") ;;
      rgbt) flags=(--opacity); expected=$work/rgbt.inc; lines=("opacity written as transmit") ;;
      srgbt) flags=(--opacity --srgb); expected=$work/srgbt.inc
             lines=("colors written as srgb" "opacity written as transmit") ;;
    esac
    run "$how" "${flags[@]}"
    [ "$code" = 0 ] || fail "exit code $code: $(cat "$work/err")"
    cmp -s "$data/sunset.inc" "$expected" ||
      { fail "include differs"; diff <(cat -A "$data/sunset.inc") <(cat -A "$expected"); }
    grep -v '^Open .json file' "$work/summary" >"$work/got"
    printf '%s\n' "$banner" "sunset.inc created " "2 colors in gradient" ${lines[@]+"${lines[@]}"} \
      >"$work/want"
    cmp -s "$work/got" "$work/want" ||
      { fail "summary"; echo "--- got"; cat "$work/got"; echo "--- want"; cat "$work/want"; }
  done
done

# Opacities as the editor writes them and as it might not: the i-th goes with
# the i-th colour, one that is no number from 0 to 1 is opaque and counted,
# a stop without one is opaque.
case="opacities"
printf '%s\r\n' '{' '    "stops": [' \
  '    {' '    "position": 0.0,' '    "color": "#000000",' '    "opacity": 1.000000' '    },' \
  '    {' '    "position": 0.5,' '    "color": "#808080",' '    "opacity": 0.25' '    },' \
  '    {' '    "position": 0.75,' '    "color": "#FF0000",' '    "opacity": "half",' '    },' \
  '    {' '    "position": 1.0,' '    "color": "#FFFFFF",' '    }' '    ]' '}' >"$data/veil.json"
(cd "$data" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$bin" --srgb --opacity veil.json \
  </dev/null >"$work/summary" 2>"$work/err")
code=$?
[ "$code" = 0 ] || fail "exit code $code"
printf '%s\r\n' "    [0.000   srgbt <0.004, 0.004, 0.004, 0.000>]" \
  "    [0.500   srgbt <0.503, 0.503, 0.503, 0.750>]" \
  "    [0.75   srgbt <0.998, 0.004, 0.004, 0.000>]" \
  "    [1.000   srgbt <0.998, 0.998, 0.998, 0.000>]" "   }" >"$work/want"
cmp -s <(tail -n +8 "$data/veil.inc") "$work/want" ||
  { fail "entries"; cat -A "$data/veil.inc"; }
printf '%s\n' "$banner" "veil.inc created " "4 colors in gradient" "colors written as srgb" \
  "opacity written as transmit" "1 opacities not read as 0 to 1; written as opaque" >"$work/want"
cmp -s "$work/summary" "$work/want" ||
  { fail "summary"; echo "--- got"; cat "$work/summary"; echo "--- want"; cat "$work/want"; }
# Without --opacity the opacity lines count for nothing.
(cd "$data" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$bin" veil.json </dev/null >/dev/null 2>&1)
grep -q 'rgbt\|opacit' "$data/veil.inc" && fail "the default include shows opacity"

if [ "$failures" -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "colour modes: every way of starting writes the mode asked for"
