#!/usr/bin/env bash
# Configures build/ once and builds the targets named (scripts/run: the program alone; no name: everything,
# tests and benches included). Optimised with line tables only: a backtrace still names file and line, and the
# compiler spends about a third less than on full debug information. The program's libraries compile as unity
# files. Warnings are errors; Ninja when present.
# Silent when there is nothing to build; the compiler's output is shown while there is.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
if [ ! -f "$build/CMakeCache.txt" ]; then
  generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  log="$(mktemp)"
  if ! cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" -DTAVRIN_WERROR=ON -DTAVRIN_PCH=ON -DTAVRIN_UNITY=ON \
      >"$log" 2>&1; then
    cat "$log"; rm -f "$log"; exit 1
  fi
  rm -f "$log"
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
if [ -f "$build/build.ninja" ]; then
  # A dry run answers "anything to do?" in a fraction of a second, so a second start prints nothing.
  if ninja -C "$build" -n "$@" 2>/dev/null | grep -q '^ninja: no work to do'; then exit 0; fi
  cmake --build "$build" "${targets[@]}"
else
  # Make has no cheap dry run: its lines saying a target is up to date are left out instead.
  set +e
  cmake --build "$build" "${targets[@]}" -j"$(nproc)" 2>&1 |
    grep -v -e '^\[ *[0-9]*%\] Built target' -e '^\[ *[0-9]*%\] Automatic MOC'
  status=${PIPESTATUS[0]}
  exit "$status"
fi
