#!/usr/bin/env bash
# Runs a Windows program under wine64: CTest's emulator for the mingw build (the toolchain file
# names it). Wine 8.0 now and then ends a program it has only just started, with status 1 and
# no output: about once in 4,000 starts with 15 programs starting side by side, 9 ms after the
# start, where a test program's own start takes some 250 ms. Such a start is made again, twice
# at most, and says so on standard error; a program that ran is never run again.
wine=/usr/lib/wine/wine64
for attempt in 1 2 3; do
  start=$(date +%s%N)
  "$wine" "$@"
  status=$?
  elapsed=$((($(date +%s%N) - start) / 1000000))
  if ((status != 1 || elapsed >= 100 || attempt == 3)); then exit "$status"; fi
  echo "wine-run: wine64 ended the program $elapsed ms after its start (status 1); starting it again" >&2
done
