# Sourced by the bench scripts: what each one needs, installed with apt-get
# when missing (saying so), and the one Release build they all time.
#   need COMMAND-OR-PATH:PACKAGE ...   then   build_tintgrove
python=/usr/bin/python3

need() {
  local missing=() item
  for item in "$@"; do
    local what=${item%%:*} package=${item#*:}
    if [[ $what == /* ]]; then [ -x "$what" ] && continue
    else command -v "$what" >/dev/null && continue; fi
    missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "bench: installing ${missing[*]} with apt-get (missing here)"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq \
    --no-install-recommends "${missing[@]}" >/dev/null
}

# A Release build of its own in bench/out/build, so that no other build
# folder is touched; sets bin.
build_tintgrove() {
  cmake -S "$root" -B "$out/build" -DCMAKE_BUILD_TYPE=Release \
    -DTINTGROVE_TESTS=OFF >/dev/null
  cmake --build "$out/build" -j2 >/dev/null
  bin="$out/build/tintgrove"
}

# Goes into bench/out/NAME with the table and bench/generate.py's gradients
# of the given numbers of stops (gradN.json, the million as grad1m.json),
# each made once and kept for later runs.
enter_folder() {
  local name=$1 stops file
  shift
  mkdir -p "$out/$name"
  cd "$out/$name"
  cp "$root/data/hex-bin.txt" .
  for stops in "$@"; do
    file=grad$stops.json
    [ "$stops" = 1000000 ] && file=grad1m.json
    [ -f "$file" ] || "$python" "$root/bench/generate.py" "$stops" "$file"
  done
}

# bench/paired.c's output on standard input: each command's median
# wall-clock time in milliseconds, one line each, in order.
wall_medians() {
  sed -n 's/.* wall *\([0-9.]*\) ms.*/\1/p'
}
