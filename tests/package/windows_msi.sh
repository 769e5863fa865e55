#!/usr/bin/env bash
# The Windows installer under Wine, in a private prefix: msiexec /i installs
# the program, the table, the examples and the licence under Program Files,
# the Start menu and Send To shortcuts (plain and --srgb) and the "Open with"
# entries for .json without changing what opens .json files; the installed
# program converts a file given as an argument (as drag and drop gives it);
# msiexec /x leaves nothing of ours behind.
#
#   windows_msi.sh PACKAGE.msi SOURCE_ROOT
set -uo pipefail
msi=$1
root=$2
wine_run=$root/cmake/wine-run.sh
fixtures=$root/tests/e2e/fixtures
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

work=$(mktemp -d)
prefix=$work/prefix
xvfb_pid=
export WINEPREFIX=$prefix WINEDEBUG=-all LC_ALL=C.UTF-8
cleanup() {
  timeout 20 wineserver -k >/dev/null 2>&1
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

wine() { timeout 120 "$wine_run" "$prefix" "$@"; }
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
# reg_value KEY NAME: the value's data, or nothing when it is not there.
reg_value() {
  local out
  if [ -z "$2" ]; then out=$(wine reg query "$1" /ve 2>/dev/null)
  else out=$(wine reg query "$1" /v "$2" 2>/dev/null); fi || return 1
  tr -d '\r' <<<"$out" | sed -n 's/^ *[^ ].*REG_[A-Z_]* *//p' | sed 's/^(value not set)$//' | head -n 1
  grep -q 'REG_' <<<"$out"
}
reg_key() { wine reg query "$1" >/dev/null 2>&1; }

# The prefix, and windows that Wine focuses itself (no window manager).
env -u DISPLAY wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
  >/dev/null 2>&1 || { echo "FAIL wine reg add"; exit 1; }
timeout 60 wineserver -w

user=$(wine cmd /c 'echo %USERNAME%' 2>/dev/null | tr -d '\r')
program_files="$prefix/drive_c/Program Files/Tintgrove"
roaming="$prefix/drive_c/users/$user/AppData/Roaming/Microsoft/Windows"
sendto=$roaming/SendTo
# The installer is for all users: Windows puts its Start menu folder in the
# common Start menu, Wine in the user's own. Either will do.
common_menu="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tintgrove"
user_menu="$roaming/Start Menu/Programs/Tintgrove"
our_keys=('HKLM\Software\Tintgrove' 'HKLM\Software\Classes\Tintgrove.Gradient'
          'HKLM\Software\Classes\Applications\tintgrove.exe')

# Another program opens .json files, as a JSON editor would have it.
wine reg add 'HKLM\Software\Classes\.json' /ve /d Test.JsonEditor /f >/dev/null 2>&1 ||
  fail "reg add .json default"
json_default_before=$(reg_value 'HKCR\.json' '')
[ "$json_default_before" = Test.JsonEditor ] || fail "the test's .json default: '$json_default_before'"

# --- install ---------------------------------------------------------------
wine msiexec /i "$(windows_path "$msi")" /qn >"$work/install.log" 2>&1 ||
  { echo "FAIL msiexec /i: $(cat "$work/install.log")"; exit 1; }
timeout 60 wineserver -w
menu=$common_menu
[ -d "$menu" ] || menu=$user_menu
# The desktop shortcut: the all-users desktop on Windows, the user's under
# Wine; either will do.
desktop="$prefix/drive_c/users/Public/Desktop"
[ -f "$desktop/Tintgrove for assumed_gamma 1.0.lnk" ] || desktop="$prefix/drive_c/users/$user/Desktop"
shortcuts=("$menu/Tintgrove.lnk" "$menu/Tintgrove for assumed_gamma 1.0.lnk"
           "$sendto/Tintgrove.lnk" "$sendto/Tintgrove for assumed_gamma 1.0.lnk"
           "$desktop/Tintgrove for assumed_gamma 1.0.lnk")

for name in tintgrove.exe hex-bin.txt LICENSE.txt README.txt forest.json ocean.json sunset.json; do
  [ -f "$program_files/$name" ] || fail "Program Files\\Tintgrove\\$name missing"
done
cmp -s "$program_files/hex-bin.txt" "$root/data/hex-bin.txt" || fail "installed hex-bin.txt differs"
cmp -s "$program_files/sunset.json" "$root/data/sunset.json" || fail "installed sunset.json differs"
# The licence, for Notepad: LICENSE with CR LF.
[ "$(tr -d '\r' <"$program_files/LICENSE.txt")" = "$(cat "$root/LICENSE")" ] ||
  fail "installed LICENSE.txt is not LICENSE"

# The shortcuts: each to the installed program, the assumed_gamma 1.0 ones
# with --srgb.
for lnk in "${shortcuts[@]}"; do
  if [ ! -f "$lnk" ]; then fail "shortcut missing: ${lnk#"$prefix/"}"; continue; fi
  texts=$( { strings -n 3 "$lnk"; strings -n 3 -e l "$lnk"; } )
  grep -qi 'Program Files\\Tintgrove\\tintgrove.exe' <<<"$texts" ||
    fail "${lnk#"$prefix/"} does not start the installed tintgrove.exe"
  case $lnk in
    *assumed_gamma*) grep -qx -- '--srgb' <<<"$texts" || fail "${lnk#"$prefix/"} lacks --srgb" ;;
    *) grep -q -- '--srgb' <<<"$texts" && fail "${lnk#"$prefix/"} passes --srgb" ;;
  esac
done

# "Open with" lists Tintgrove for .json; the default stays.
reg_value 'HKLM\Software\Classes\.json\OpenWithProgids' Tintgrove.Gradient >/dev/null ||
  fail ".json\\OpenWithProgids lacks Tintgrove.Gradient"
reg_value 'HKLM\Software\Classes\Applications\tintgrove.exe\SupportedTypes' .json >/dev/null ||
  fail "Applications\\tintgrove.exe\\SupportedTypes lacks .json"
command=$(reg_value 'HKLM\Software\Classes\Tintgrove.Gradient\shell\open\command' '')
[ "$command" = '"C:\Program Files\Tintgrove\tintgrove.exe" "%1"' ] ||
  fail "Tintgrove.Gradient open command: $command"
[ "$(reg_value 'HKCR\.json' '')" = "$json_default_before" ] ||
  fail "the default of .json changed: '$json_default_before' -> '$(reg_value 'HKCR\.json' '')'"

# --- the installed program, given a file as drag and drop gives it ---------
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(tr -dc '0-9' <"$work/display")
mkdir "$work/gradients"
cp "$fixtures/sunset.json" "$work/gradients/"
# From a working folder without the table: it comes from the program's folder.
(cd "$work" && exec "$wine_run" "$prefix" "C:\\Program Files\\Tintgrove\\tintgrove.exe" \
   "$(windows_path "$work/gradients/sunset.json")") &
program=$!
# The summary box: Return closes it (again, should a key reach it too early).
seen=false
for _ in $(seq 60); do
  kill -0 "$program" 2>/dev/null || break
  box=$(xdotool search --onlyvisible --name '^Info:$' 2>/dev/null | head -n 1)
  if [ -n "$box" ]; then
    seen=true
    xdotool windowfocus --sync "$box" >/dev/null 2>&1
    xdotool key Return >/dev/null 2>&1
  fi
  sleep 0.5
done
$seen || fail "installed program: no message box"
kill -0 "$program" 2>/dev/null && { fail "installed program did not end"; timeout 20 wineserver -k; }
wait "$program"
code=$?
[ "$code" = 0 ] || fail "installed program: exit $code"
cmp -s "$work/gradients/sunset.inc" "$fixtures/sunset.inc" ||
  fail "installed program: sunset.inc differs from the fixture"
# Wine's processes go before their display does.
timeout 20 wineserver -k >/dev/null 2>&1
kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
xvfb_pid=
unset DISPLAY

# --- uninstall --------------------------------------------------------------
wine msiexec /x "$(windows_path "$msi")" /qn >"$work/uninstall.log" 2>&1 ||
  fail "msiexec /x: $(cat "$work/uninstall.log")"
timeout 60 wineserver -w
[ -e "$program_files" ] && fail "Program Files\\Tintgrove left: $(ls "$program_files" | tr '\n' ' ')"
[ -e "$common_menu" ] || [ -e "$user_menu" ] && fail "Start menu folder Tintgrove left"
for lnk in "${shortcuts[@]}"; do
  [ -e "$lnk" ] && fail "shortcut left: ${lnk#"$prefix/"}"
done
for key in "${our_keys[@]}"; do
  reg_key "$key" && fail "registry key left: $key"
done
reg_value 'HKLM\Software\Classes\.json\OpenWithProgids' Tintgrove.Gradient >/dev/null &&
  fail ".json\\OpenWithProgids still lists Tintgrove.Gradient"
[ "$(reg_value 'HKCR\.json' '')" = "$json_default_before" ] ||
  fail "the default of .json changed after the uninstall"
grep -rqi tintgrove "$prefix/system.reg" "$prefix/user.reg" &&
  fail "the registry still names tintgrove: $(grep -i tintgrove "$prefix/system.reg" "$prefix/user.reg" | head -n 5)"

[ "$failures" = 0 ] && echo "windows msi: all checks passed"
exit "$failures"
