#!/bin/sh
# Runs the Windows host's tests under Wine, without network or Wine's add-ons, on one
# virtual display and one wineserver shared by all scenarios (starting them costs more
# than a scenario):
#   run_wine.sh start <state dir>        fresh prefix, display and wineserver
#   run_wine.sh scenario <state dir> <win32 dir> <scenario>
#   run_wine.sh stop <state dir>         ends the wineserver and the display
set -u
state="$2"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml="
export WINEPREFIX="$state/prefix"

# Wine sees the Linux root as Z:.
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }

stop() {
  [ -d "$WINEPREFIX" ] && wineserver -k >/dev/null 2>&1
  if [ -f "$state/xvfb.pid" ]; then
    kill "$(cat "$state/xvfb.pid")" 2>/dev/null
    rm -f "$state/xvfb.pid"
  fi
}

case "$1" in
  start)
    stop
    rm -rf "$state"
    mkdir -p "$state"
    # Bounded even if the stop step never runs.
    timeout 1800 Xvfb -displayfd 3 -screen 0 2560x1600x24 -nolisten tcp 3>"$state/display" >/dev/null 2>&1 &
    echo $! > "$state/xvfb.pid"
    i=0
    while [ ! -s "$state/display" ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i + 1)); done
    [ -s "$state/display" ] || { echo "Xvfb did not start"; stop; exit 1; }
    export DISPLAY=":$(cat "$state/display")"
    # The wineserver stays for the scenarios; stop ends it, or it leaves 10 minutes after the last one.
    mkdir -p "$WINEPREFIX"
    # ctest waits for every process holding the test's output: the wineserver and what
    # wineboot leaves running must not inherit it.
    wineserver -p600 </dev/null >/dev/null 2>&1
    timeout 240 wineboot -i </dev/null >/dev/null 2>&1
    rc=$?
    # The prefix decides: wineboot can end non-zero on a busy machine with a usable prefix,
    # and the scenarios try it for real.
    [ -d "$WINEPREFIX/drive_c/windows/system32" ] || { echo "no Wine prefix was made in $WINEPREFIX (wineboot: $rc)"; stop; exit 1; }
    [ "$rc" -eq 0 ] || echo "wineboot ended with $rc; the prefix is there"
    exit 0
    ;;
  scenario)
    win32="$3"; scenario="$4"; scratch="$state/scratch/$4"
    export DISPLAY=":$(cat "$state/display")"
    rm -rf "$scratch"
    mkdir -p "$scratch"
    timeout 200 wine "$win32/tests/host_driver.exe" "$scenario" "$(winpath "$win32/bin")" "$(winpath "$scratch")" 2>/dev/null
    ;;
  stop)
    stop
    exit 0
    ;;
  *)
    echo "usage: run_wine.sh start|scenario|stop <state dir> ..."
    exit 2
    ;;
esac
