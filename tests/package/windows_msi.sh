#!/usr/bin/env bash
# The Windows installer under Wine, in a private prefix. msiexec /i installs
# for the user: the program, the table, the examples and the licence in the
# user's programs folder, the Start menu, Send To and desktop shortcuts
# (plain and --srgb), and the "Open with" entries for .json without changing
# what opens .json files, every key in the 64-bit view. The installed program
# converts a file given as an argument (as drag and drop gives it). A build
# with a higher version, made by wixl from the same sources, replaces it: one
# entry in the installed programs, the new files. The desktop shortcut can
# be declined. msiexec /x leaves nothing of ours behind.
#
#   windows_msi.sh PACKAGE.msi SOURCE_ROOT [MSI_FOLDER]
#
# MSI_FOLDER is where wixl built the package (tintgrove.wxs and its files;
# by default the folder msi/ beside the package).
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../lib/harness.sh"
msi=$1
root=$2
msi_folder=${3:-$(dirname "$msi")/msi}
wine_run=$root/cmake/wine-run.sh
fixtures=$root/tests/e2e/fixtures

work=$(mktemp -d)
prefix=$work/prefix
# A home of its own: Wine links the user's Desktop to the home's, and the
# installer puts a shortcut there. A desktop holds other files, which stay.
mkdir -p "$work/home/Desktop"
echo "the user's own" >"$work/home/Desktop/notes.txt"
export HOME=$work/home
export WINEPREFIX=$prefix WINEDEBUG=-all LC_ALL=C.UTF-8
cleanup() {
  timeout 20 wineserver -k >/dev/null 2>&1
  stop_xvfb
  [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

wine() { timeout 120 "$wine_run" "$prefix" "$@"; }
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
# reg_value KEY NAME [VIEW]: the value's data, or nothing when it is not
# there; VIEW 64 or 32 reads that view of the registry.
reg_value() {
  local out view=()
  [ -n "${3:-}" ] && view=("/reg:$3")
  if [ -z "$2" ]; then out=$(wine reg query "$1" /ve "${view[@]}" 2>/dev/null)
  else out=$(wine reg query "$1" /v "$2" "${view[@]}" 2>/dev/null); fi || return 1
  tr -d '\r' <<<"$out" | sed -n 's/^ *[^ ].*REG_[A-Z_]* *//p' | sed 's/^(value not set)$//' | head -n 1
  grep -q 'REG_' <<<"$out"
}
reg_key() { wine reg query "$1" >/dev/null 2>&1; }
# msiexec ARGS...: quietly, waiting until every process of it has ended.
msiexec() {
  wine msiexec "$@" /qn >"$work/msiexec.log" 2>&1 || return 1
  timeout 60 wineserver -w
}
# entries: the installed programs named Tintgrove, as Wine's "Add/Remove
# Programs" lists them, one line each.
entries() { wine uninstaller --list 2>/dev/null | tr -d '\r' | grep '|||Tintgrove$'; }

# The prefix, and windows that Wine focuses itself (no window manager).
env -u DISPLAY wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
  >/dev/null 2>&1 || { echo "FAIL wine reg add"; exit 1; }
timeout 60 wineserver -w

user=$(wine cmd /c 'echo %USERNAME%' 2>/dev/null | tr -d '\r')
home="$prefix/drive_c/users/$user"
programs="$home/AppData/Local/Programs/Tintgrove"
roaming="$home/AppData/Roaming/Microsoft/Windows"
sendto=$roaming/SendTo
menu="$roaming/Start Menu/Programs/Tintgrove"
desktop="$home/Desktop"
menu_shortcuts=("$menu/Tintgrove.lnk" "$menu/Tintgrove for assumed_gamma 1.0.lnk"
                "$sendto/Tintgrove.lnk" "$sendto/Tintgrove for assumed_gamma 1.0.lnk")
desktop_shortcut="$desktop/Tintgrove for assumed_gamma 1.0.lnk"
our_keys=('HKCU\Software\Tintgrove' 'HKCU\Software\Classes\Tintgrove.Gradient'
          'HKCU\Software\Classes\Applications\tintgrove.exe')
installed_exe='C:\users\'"$user"'\AppData\Local\Programs\Tintgrove\tintgrove.exe'

# Another program opens .json files, as a JSON editor would have it.
wine reg add 'HKLM\Software\Classes\.json' /ve /d Test.JsonEditor /f >/dev/null 2>&1 ||
  fail "reg add .json default"
json_default_before=$(reg_value 'HKCR\.json' '')
[ "$json_default_before" = Test.JsonEditor ] || fail "the test's .json default: '$json_default_before'"

# The newer build: the same installer with a higher version and a README
# that says so, built by wixl from the same source.
newer=$work/newer
cp -r "$msi_folder" "$newer"
sed -i 's/ Version="[0-9.]*"/ Version="0.3"/' "$newer/tintgrove.wxs"
printf 'This is the newer build.\r\n' >>"$newer/README.txt"
(cd "$newer" && wixl -a x64 -o "$work/newer.msi" tintgrove.wxs 2>"$work/wixl.log") ||
  fail "wixl could not build the newer installer: $(cat "$work/wixl.log")"

# --- install ---------------------------------------------------------------
msiexec /i "$(windows_path "$msi")" || { echo "FAIL msiexec /i: $(cat "$work/msiexec.log")"; exit 1; }

for name in tintgrove.exe hex-bin.txt LICENSE.txt README.txt forest.json ocean.json sunset.json; do
  [ -f "$programs/$name" ] || fail "Programs\\Tintgrove\\$name missing"
done
cmp -s "$programs/hex-bin.txt" "$root/data/hex-bin.txt" || fail "installed hex-bin.txt differs"
cmp -s "$programs/sunset.json" "$root/data/sunset.json" || fail "installed sunset.json differs"
# The licence, for Notepad: LICENSE with CR LF.
[ "$(tr -d '\r' <"$programs/LICENSE.txt")" = "$(cat "$root/LICENSE")" ] ||
  fail "installed LICENSE.txt is not LICENSE"
[ -e "$prefix/drive_c/Program Files/Tintgrove" ] && fail "files in Program Files"

# The shortcuts: each to the installed program, the assumed_gamma 1.0 ones
# with --srgb.
for lnk in "${menu_shortcuts[@]}" "$desktop_shortcut"; do
  if [ ! -f "$lnk" ]; then fail "shortcut missing: ${lnk#"$prefix/"}"; continue; fi
  texts=$( { strings -n 3 "$lnk"; strings -n 3 -e l "$lnk"; } )
  grep -qiF 'AppData\Local\Programs\Tintgrove\tintgrove.exe' <<<"$texts" ||
    fail "${lnk#"$prefix/"} does not start the installed tintgrove.exe"
  case $lnk in
    *assumed_gamma*) grep -qx -- '--srgb' <<<"$texts" || fail "${lnk#"$prefix/"} lacks --srgb" ;;
    *) grep -q -- '--srgb' <<<"$texts" && fail "${lnk#"$prefix/"} passes --srgb" ;;
  esac
done

# "Open with" lists Tintgrove for .json; the default stays. Every key is in
# the 64-bit view, none in a 32-bit one.
reg_value 'HKCU\Software\Classes\.json\OpenWithProgids' Tintgrove.Gradient 64 >/dev/null ||
  fail ".json\\OpenWithProgids lacks Tintgrove.Gradient"
reg_value 'HKCU\Software\Classes\Applications\tintgrove.exe\SupportedTypes' .json 64 >/dev/null ||
  fail "Applications\\tintgrove.exe\\SupportedTypes lacks .json"
command=$(reg_value 'HKCU\Software\Classes\Tintgrove.Gradient\shell\open\command' '' 64)
[ "$command" = "\"$installed_exe\" \"%1\"" ] || fail "Tintgrove.Gradient open command: $command"
for name in Program StartMenu SendTo Desktop; do
  [ "$(reg_value 'HKCU\Software\Tintgrove' "$name" 64)" = 0x1 ] ||
    fail "HKCU\\Software\\Tintgrove $name not in the 64-bit view"
done
grep -il 'Wow6432Node\\\\[^]]*tintgrove' "$prefix"/*.reg &&
  fail "a key of ours in the 32-bit view: $(grep -i 'Wow6432Node\\\\[^]]*tintgrove' "$prefix"/*.reg | head -n 3)"
[ "$(reg_value 'HKCR\.json' '')" = "$json_default_before" ] ||
  fail "the default of .json changed: '$json_default_before' -> '$(reg_value 'HKCR\.json' '')'"
# One entry among the installed programs, with no help link that leads
# nowhere.
[ "$(entries | wc -l)" = 1 ] || fail "installed programs: $(entries | tr '\n' ' ')"
grep -qi 'tintgrove.invalid' "$prefix"/*.reg && fail "the placeholder help link is there"

# --- the installed program, given a file as drag and drop gives it ---------
# The server, started without a display, goes first: its desktop would have
# none for the box.
timeout 60 wineserver -w
start_xvfb "$work"
mkdir "$work/gradients"
cp "$fixtures/sunset.json" "$work/gradients/"
# From a working folder without the table: it comes from the program's folder.
(cd "$work" && exec "$wine_run" "$prefix" "$installed_exe" \
   "$(windows_path "$work/gradients/sunset.json")") &
program=$!
# The summary box: Return closes it (again, should a key reach it too early).
seen=false
for _ in $(seq 120); do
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

# --- a newer build replaces it -----------------------------------------------
if [ -f "$work/newer.msi" ]; then
  old_products=$(entries)
  msiexec /i "$(windows_path "$work/newer.msi")" ||
    fail "msiexec /i of the newer build: $(cat "$work/msiexec.log")"
  [ "$(entries | wc -l)" = 1 ] || fail "after the upgrade, installed programs: $(entries | tr '\n' ' ')"
  [ "$(entries)" != "$old_products" ] || fail "the upgrade left the older product installed"
  grep -q 'This is the newer build' "$programs/README.txt" || fail "the upgrade kept the old README.txt"
  for lnk in "${menu_shortcuts[@]}" "$desktop_shortcut"; do
    [ -f "$lnk" ] || fail "after the upgrade, shortcut missing: ${lnk#"$prefix/"}"
  done
  [ -f "$programs/tintgrove.exe" ] || fail "after the upgrade, tintgrove.exe missing"
  # The older build does not go over the newer one.
  msiexec /i "$(windows_path "$msi")" && fail "the older build installed over the newer one"
  grep -q 'This is the newer build' "$programs/README.txt" || fail "the downgrade replaced README.txt"
  [ "$(entries | wc -l)" = 1 ] || fail "after the downgrade attempt: $(entries | tr '\n' ' ')"
  msiexec /x "$(windows_path "$work/newer.msi")" || fail "msiexec /x of the newer build"
  [ -z "$(entries)" ] || fail "the newer build still installed after msiexec /x"
fi

# --- the desktop shortcut declined -------------------------------------------
# Only the main feature. (REMOVE=DesktopShortcut, Windows' other way, makes
# Wine's msiexec install nothing.)
msiexec /i "$(windows_path "$msi")" ADDLOCAL=Main ||
  fail "msiexec /i ADDLOCAL=Main: $(cat "$work/msiexec.log")"
[ -e "$desktop_shortcut" ] && fail "the declined desktop shortcut is there"
for lnk in "${menu_shortcuts[@]}"; do
  [ -f "$lnk" ] || fail "without the desktop shortcut, missing: ${lnk#"$prefix/"}"
done
[ -f "$programs/tintgrove.exe" ] || fail "without the desktop shortcut, tintgrove.exe missing"

# --- uninstall --------------------------------------------------------------
msiexec /x "$(windows_path "$msi")" || fail "msiexec /x: $(cat "$work/msiexec.log")"
[ -e "$programs" ] && fail "Programs\\Tintgrove left: $(ls "$programs" | tr '\n' ' ')"
[ -e "$menu" ] && fail "Start menu folder Tintgrove left"
for lnk in "${menu_shortcuts[@]}" "$desktop_shortcut"; do
  [ -e "$lnk" ] && fail "shortcut left: ${lnk#"$prefix/"}"
done
for key in "${our_keys[@]}"; do
  reg_key "$key" && fail "registry key left: $key"
done
reg_value 'HKCU\Software\Classes\.json\OpenWithProgids' Tintgrove.Gradient >/dev/null &&
  fail ".json\\OpenWithProgids still lists Tintgrove.Gradient"
[ "$(reg_value 'HKCR\.json' '')" = "$json_default_before" ] ||
  fail "the default of .json changed after the uninstall"
[ -z "$(entries)" ] || fail "still among the installed programs: $(entries)"
[ -f "$work/home/Desktop/notes.txt" ] || fail "the user's file on the desktop is gone"
grep -rqi tintgrove "$prefix/system.reg" "$prefix/user.reg" &&
  fail "the registry still names tintgrove: $(grep -i tintgrove "$prefix/system.reg" "$prefix/user.reg" | head -n 5)"

finish "windows msi: all checks passed"
