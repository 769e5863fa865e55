#!/usr/bin/env bash
# --srgb and --opacity in every way of starting the program: files as
# arguments, the terminal prompt, the file dialog and --desktop (a stand-in
# zenity answers and records the notice). The default and --opacity includes
# are the default one byte for byte, with only the transmit added; the --srgb
# ones hold the linear light of the stops (the sRGB curve's own numbers) with
# entries between them, the same whichever way the program starts; the
# summary names the mode.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../lib/harness.sh"
bin=$(realpath "$1")
root=$2
fixtures=$root/tests/e2e/fixtures
make_work
mkdir "$work/bin" "$work/answer"
data=$work/data
with_fixture "$data"
# The terminal, unless a run sets a display for the stand-in zenity.
headless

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

# The default include of the fixture, from outside the program; the rgbt one
# differs in the keyword and the transmit alone. The srgb ones are made by
# the first way of starting and checked below; every other way must give the
# same bytes.
default=$fixtures/sunset.inc
sed 's/   rgb <\([^>]*\)>/   rgbt <\1, 0.000>/' "$default" >"$work/rgbt.inc"
[ "$(grep -c ', 0.000>]' "$work/rgbt.inc")" = 2 ] ||
  { case=setup; fail "the expected includes were not made"; }

# check_srgb INCLUDE TRANSMIT: the header is the default's; the entries run
# from black to FF8000 in linear light (128 / 255 is 0.215861), in order,
# 3 to 256 of them, each with TRANSMIT (empty, or ", 0.000000") after its
# colour.
check_srgb() {
  cmp -s <(head -n 7 "$1") <(head -n 7 "$default") || fail "srgb header differs"
  tail -n 1 "$1" | cmp -s - <(printf '   }\r\n') || fail "srgb footer differs"
  awk -v t="$2" '
    NR < 8 || /^   }/ { next }
    { n++ }
    n == 1 && $0 != "    [0.000   rgb" (t ? "t" : "") " <0.000000, 0.000000, 0.000000" t ">]\r" { bad = "first " $0 }
    !/^    \[[0-9.e-]+   rgbt? <[01]\.[0-9][0-9][0-9][0-9][0-9][0-9], [01]\.[0-9][0-9][0-9][0-9][0-9][0-9], 0\.000000(, 0\.000000)?>\]\r$/ { bad = "entry " $0 }
    { p = substr($1, 2) + 0; if (p < last) bad = "order " $0; last = p; final = $0 }
    END {
      if (final != "    [1.000   rgb" (t ? "t" : "") " <1.000000, 0.215861, 0.000000" t ">]\r") bad = "last " final
      if (n < 3 || n > 256) bad = n " entries"
      if (bad != "") { print bad; exit 1 }
    }' "$1" || fail "srgb entries"
}

# run HOW FLAGS...: converts data/sunset.json the way HOW says; the summary
# lands in $work/summary, one line each.
run() {
  local how=$1
  shift
  rm -f "$data/sunset.inc" "$work/answer/notice"
  case $how in
    arguments)
      (cd "$data" && timeout 20 "$bin" "$@" sunset.json \
        </dev/null >"$work/summary" 2>"$work/err") ;;
    prompt)
      (cd "$data" && printf 'sunset.json\n' |
        timeout 20 "$bin" "$@" >"$work/summary" 2>"$work/err") ;;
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
    if [ "$how" = arguments ] && [ "$mode" = srgb ]; then
      check_srgb "$data/sunset.inc" ""
      cp "$data/sunset.inc" "$expected"
    elif [ "$how" = arguments ] && [ "$mode" = srgbt ]; then
      check_srgb "$data/sunset.inc" ", 0.000000"
      sed 's/   rgb <\([^>]*\)>/   rgbt <\1, 0.000000>/' "$work/srgb.inc" >"$expected"
    fi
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
editor_gradient >"$data/veil.json" <<'STOPS'
0.0 000000 1.000000
0.5 808080 0.25
0.75 FF0000 "half"
1.0 FFFFFF
STOPS
(cd "$data" && timeout 20 "$bin" --srgb --opacity veil.json \
  </dev/null >"$work/summary" 2>"$work/err")
code=$?
[ "$code" = 0 ] || fail "exit code $code"
# The stops' own entries, in linear light with their transmits; the entries
# between the first two carry the transmit of the straight blend there (0.75
# at 0.5, so 1.5 times the position).
for entry in "    [0.000   rgbt <0.000000, 0.000000, 0.000000, 0.000000>]" \
  "    [0.500   rgbt <0.215861, 0.215861, 0.215861, 0.750000>]" \
  "    [0.75   rgbt <1.000000, 0.000000, 0.000000, 0.000000>]" \
  "    [1.000   rgbt <1.000000, 1.000000, 1.000000, 0.000000>]"; do
  grep -qxF "$entry"$'\r' "$data/veil.inc" || fail "no entry $entry"
done
awk -F'[[ <,>]+' '/^    \[/ && $2 > 0 && $2 < 0.5 { n++; d = $7 - 1.5 * $2; if (d > 1e-5 || d < -1e-5) { print; bad = 1 } }
  END { exit bad || n == 0 }' "$data/veil.inc" || fail "transmits between the stops"
printf '%s\n' "$banner" "veil.inc created " "4 colors in gradient" "colors written as srgb" \
  "opacity written as transmit" "1 opacities not read as 0 to 1; written as opaque" >"$work/want"
cmp -s "$work/summary" "$work/want" ||
  { fail "summary"; echo "--- got"; cat "$work/summary"; echo "--- want"; cat "$work/want"; }
# Without --opacity the opacity lines count for nothing.
(cd "$data" && timeout 20 "$bin" veil.json </dev/null >/dev/null 2>&1)
grep -q 'rgbt\|opacit' "$data/veil.inc" && fail "the default include shows opacity"

finish "colour modes: every way of starting writes the mode asked for"
