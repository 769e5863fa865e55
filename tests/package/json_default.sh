#!/usr/bin/env bash
# Installing the package must not change what opens .json files. Run once
# before dpkg -i and once after, with the same WORK folder:
#
#   json_default.sh before WORK
#   json_default.sh after WORK SOURCE_ROOT
#
# Two desktops are asked, through gio, with a private home (no mimeapps.list
# of the user): one where no application claims application/json (the
# system's own claimers, noted before the install, are hidden from a private
# view of the data folders), and one where an editor of the test's own
# claims it. Each answer after the install must equal the one before, and
# Tintgrove must not be among the applications for application/json at all.
# After the install, the editor's gradients have a type of their own that
# Tintgrove opens, and a .json of another layout stays application/json.
set -uo pipefail
phase=$1
work=$2
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# view DIR: a data folder like /usr/share with the desktop entries that are
# there now, less those offered for application/json before the install.
view() {
  local dir=$1 entry
  rm -rf "$dir"
  mkdir -p "$dir/applications"
  ln -s /usr/share/mime "$dir/mime"
  for entry in /usr/share/applications/*.desktop; do
    [ -e "$entry" ] || continue
    grep -qxF "$(basename "$entry")" "$work/json-claimers" && continue
    ln -s "$entry" "$dir/applications/"
  done
  # gio finds the applications of a type through each folder's cache, which
  # the desktop-file-utils trigger keeps in /usr/share/applications.
  update-desktop-database "$dir/applications"
}

# ask SETUP ARGS...: gio's answer in one of the two desktops.
ask() {
  local setup=$1
  shift
  local home=$work/home-$setup
  rm -rf "$home"
  mkdir -p "$home/config" "$home/data/applications" "$home/cache"
  if [ "$setup" = editor ]; then
    cat >"$home/data/applications/test-json-editor.desktop" <<'ENTRY'
[Desktop Entry]
Type=Application
Name=Test JSON Editor
Exec=true %F
MimeType=application/json;
ENTRY
    update-desktop-database "$home/data/applications"
  fi
  view "$work/system"
  env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_CACHE_HOME="$home/cache" XDG_DATA_DIRS="$work/system" XDG_CONFIG_DIRS="$home/config" \
    XDG_CURRENT_DESKTOP=X-Test gio "$@" 2>&1
}

case $phase in
before)
  mkdir -p "$work"
  # Every application the system offers for application/json, directly or
  # for a type it derives from (text/plain).
  home=$work/home-system
  mkdir -p "$home/config" "$home/data" "$home/cache"
  env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_CACHE_HOME="$home/cache" gio mime application/json 2>&1 |
    sed -n 's/^\t\(.*\.desktop\)$/\1/p' | sort -u >"$work/json-claimers"
  for setup in none editor; do
    ask "$setup" mime application/json >"$work/json-$setup.before"
  done
  grep -q 'No default applications' "$work/json-none.before" ||
    fail "no claimer, before the install: $(cat "$work/json-none.before")"
  grep -q 'test-json-editor.desktop' "$work/json-editor.before" ||
    fail "the test's editor, before the install: $(cat "$work/json-editor.before")"
  ;;
after)
  root=$3
  for setup in none editor; do
    after=$(ask "$setup" mime application/json)
    [ "$after" = "$(cat "$work/json-$setup.before")" ] ||
      fail "application/json, $setup: before: $(cat "$work/json-$setup.before" | tr '\n' ' ') after: $(tr '\n' ' ' <<<"$after")"
    grep -q tintgrove <<<"$after" && fail "tintgrove offered for application/json ($setup)"
  done
  # What a file manager sees in files: the editor's layout (any case of the
  # extension) is the gradient type, any other .json stays JSON.
  mkdir -p "$work/files"
  cp "$root/data/sunset.json" "$work/files/sunset.json"
  cp "$root/data/ocean.json" "$work/files/OCEAN.JSON"
  printf '{\n  "name": "demo",\n  "version": "1.0.0"\n}\n' >"$work/files/package.json"
  printf '{"stops": [{"position": 0.5, "color": "#102030"}]}\n' >"$work/files/oneline.json"
  while read -r file want; do
    got=$(ask none info -a standard::content-type "$work/files/$file" |
            sed -n 's/^ *standard::content-type: //p')
    [ "$got" = "$want" ] || fail "$file is '$got', want $want"
  done <<CASES
sunset.json application/x-color-gradient+json
OCEAN.JSON application/x-color-gradient+json
package.json application/json
oneline.json application/json
CASES
  cache=/usr/share/applications/mimeinfo.cache
  grep -q '^application/x-color-gradient+json=.*tintgrove.desktop' "$cache" ||
    fail "$cache lacks tintgrove.desktop for the gradient type"
  grep -E '^(application/json|text/plain)=' "$cache" | grep -q tintgrove &&
    fail "$cache offers tintgrove.desktop for JSON or text"
  for setup in none editor; do
    default=$(ask "$setup" mime application/x-color-gradient+json | head -n 1)
    grep -q 'tintgrove.desktop' <<<"$default" ||
      fail "the gradient type, $setup: $default"
  done
  ;;
esac
[ "$failures" = 0 ] && echo "json default ($phase): all checks passed"
exit "$failures"
