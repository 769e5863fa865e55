#!/usr/bin/env bash
# Installing the package must not change what opening a file does: not for
# a gradient in the editor's layout, not for any other .json. Run once
# before dpkg -i and once after, with the same WORK folder:
#
#   json_default.sh before WORK SOURCE_ROOT
#   json_default.sh after WORK SOURCE_ROOT
#
# gio is asked with a private home (no mimeapps.list of the user) in two
# desktops: one where no application opens JSON (the system's own
# applications for application/json and the types it derives from, noted
# before the install, are hidden from a private view of the data folders),
# and one where a JSON editor of the test's own claims application/json.
# For each file the test notes its type, gio's default for that type and
# which program `gio open` really starts: every desktop entry there runs a
# recorder, and a stand-in `tintgrove` first on the PATH records a start of
# Tintgrove's own entry. Each answer after the install must be the one
# before.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../lib/harness.sh"
phase=$1
work=$2
root=$3

# view DIR: a data folder like /usr/share with the desktop entries that are
# there now, less those offered for JSON before the install.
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

# in_desktop SETUP COMMAND...: COMMAND in one of the two desktops.
in_desktop() {
  local setup=$1
  shift
  local home=$work/home-$setup
  env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_CACHE_HOME="$home/cache" XDG_DATA_DIRS="$work/system" XDG_CONFIG_DIRS="$home/config" \
    XDG_CURRENT_DESKTOP=X-Test PATH="$work/bin:$PATH" "$@" 2>&1
}

# setup SETUP: its home, with the test's JSON editor in the editor's.
setup() {
  local setup=$1 home=$work/home-$1
  rm -rf "$home"
  mkdir -p "$home/config" "$home/data/applications" "$home/cache"
  if [ "$setup" = editor ]; then
    cat >"$home/data/applications/test-json-editor.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Test JSON Editor
Exec=$work/bin/record test-json-editor %F
MimeType=application/json;
ENTRY
    update-desktop-database "$home/data/applications"
  fi
}

# choice SETUP FILE: the file's type, gio's default for it, and what
# `gio open` started with the file (or what it said instead).
choice() {
  local setup=$1 file=$2 type started
  type=$(in_desktop "$setup" gio info -a standard::content-type "$file" |
           sed -n 's/^ *standard::content-type: //p')
  echo "type: $type"
  echo "default: $(in_desktop "$setup" gio mime "$type" | head -n 1)"
  rm -f "$work/started"
  started=$(in_desktop "$setup" timeout 20 gio open "$file")
  # gio starts the program and returns; the recorder writes at once.
  for _ in $(seq 50); do [ -s "$work/started" ] && break; sleep 0.1; done
  if [ -s "$work/started" ]; then
    echo "opened by: $(cat "$work/started")"
  else
    echo "opened by nothing: $started"
  fi
}

# all_choices: every file in every desktop.
all_choices() {
  local setup file
  view "$work/system"
  for setup in none editor; do
    setup "$setup"
    for file in sunset.json OCEAN.JSON package.json; do
      echo "== $setup $file"
      choice "$setup" "$work/files/$file"
    done
  done
}

case $phase in
before)
  rm -rf "$work"
  mkdir -p "$work/bin" "$work/files"
  # The recorder, and Tintgrove as its desktop entry would start it.
  printf '#!/bin/sh\nwho=$1\nshift\necho "$who $*" >%s/started\n' "$work" >"$work/bin/record"
  printf '#!/bin/sh\nexec %s/bin/record tintgrove "$@"\n' "$work" >"$work/bin/tintgrove"
  chmod +x "$work/bin/record" "$work/bin/tintgrove"
  cp "$root/data/sunset.json" "$work/files/sunset.json"
  cp "$root/data/ocean.json" "$work/files/OCEAN.JSON"
  printf '{\n  "name": "demo",\n  "version": "1.0.0"\n}\n' >"$work/files/package.json"
  # Every application the system offers for application/json, directly or
  # for a type it derives from (text/plain).
  home=$work/home-system
  mkdir -p "$home/config" "$home/data" "$home/cache"
  env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_CACHE_HOME="$home/cache" gio mime application/json 2>&1 |
    sed -n 's/^\t\(.*\.desktop\)$/\1/p' | sort -u >"$work/json-claimers"
  all_choices >"$work/choices.before"
  # The test's own premises: its editor opens every .json, and without it
  # nothing does.
  for file in sunset.json OCEAN.JSON package.json; do
    grep -A3 -F "== editor $file" "$work/choices.before" |
      grep -qxF "opened by: test-json-editor $work/files/$file" ||
      fail "the test's editor does not open $file before the install"
    grep -A3 -F "== none $file" "$work/choices.before" | grep -q '^opened by nothing' ||
      fail "something opens $file before the install, with no JSON editor"
  done
  ;;
after)
  all_choices >"$work/choices.after"
  if ! cmp -s "$work/choices.before" "$work/choices.after"; then
    fail "installing changed what opens the files:"
    diff "$work/choices.before" "$work/choices.after"
  fi
  grep -q tintgrove "$work/choices.after" && fail "gio offers or starts tintgrove"
  # Nor is Tintgrove on any list of the types of these files.
  for type in application/json text/plain; do
    grep -q tintgrove <<<"$(in_desktop none gio mime "$type")" &&
      fail "tintgrove is listed for $type"
  done
  ;;
esac
finish "json default ($phase): all checks passed"
