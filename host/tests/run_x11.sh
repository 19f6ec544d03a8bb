#!/bin/sh
# Runs the X11 host driver on its own virtual X server; skipped when none can start.
#   run_x11.sh <driver> <application library> <scratch dir>
set -u
driver="$1"; library="$2"; scratch="$3"
command -v Xvfb >/dev/null 2>&1 || { echo "x11_host skipped: Xvfb not found (package xvfb)"; exit 0; }
rm -rf "$scratch"
mkdir -p "$scratch"
# Bounded even if this script is killed.
timeout 300 Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
xvfb=$!
i=0
while [ ! -s "$scratch/display" ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i + 1)); done
if [ ! -s "$scratch/display" ]; then
  kill $xvfb 2>/dev/null
  echo "x11_host skipped: Xvfb did not start"
  exit 0
fi
DISPLAY=":$(cat "$scratch/display")" timeout 240 "$driver" "$library" "$scratch/run"
rc=$?
kill $xvfb 2>/dev/null
wait $xvfb 2>/dev/null
[ $rc -eq 0 ] && rm -rf "$scratch"
exit $rc
