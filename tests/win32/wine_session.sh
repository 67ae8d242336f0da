#!/usr/bin/env bash
# Starts and stops the Wine session that the tests under Wine share (ctest
# fixture wine_session): the prefix is booted once for all of them.
#
#   wine_session.sh start WINE_KEEPER.exe
#   wine_session.sh stop
#
# WINEPREFIX names the prefix. Exits 77 (skipped) where Wine cannot run.
set -euo pipefail
source "$(dirname "$0")/wine_env.sh"

marker="$WINEPREFIX.session"
ready="$WINEPREFIX.session-ready"

case "${1:-}" in
  start)
    [ $# -eq 2 ] || { echo "usage: wine_session.sh start WINE_KEEPER.exe"; exit 2; }
    wine_prepare
    started=$SECONDS
    rm -f "$ready"
    touch "$marker"
    # Detached, with no descriptor of ours, so ctest does not wait for it.
    setsid wine "$2" "$(windows_path "$marker")" "$(windows_path "$ready")" \
      >"$WINEPREFIX.session.log" 2>&1 </dev/null &
    until [ -f "$ready" ]; do
      if [ $((SECONDS - started)) -gt "$VELMO_WINE_BUDGET" ]; then
        wineserver -k 2>/dev/null || true
        touch "$WINEPREFIX.too-slow"
        echo "SKIPPED: the Wine session did not boot within ${VELMO_WINE_BUDGET} s on this machine"
        exit 77
      fi
      if ! kill -0 $! 2>/dev/null; then
        echo "FAILED: the Wine session ended while starting:"
        cat "$WINEPREFIX.session.log"
        exit 1
      fi
      sleep 2
    done
    echo "Wine session booted in $((SECONDS - started)) s"
    ;;
  stop)
    export WINEPREFIX WINEDEBUG=-all
    rm -f "$marker" "$ready"
    if command -v wineserver >/dev/null; then
      sleep 1
      wineserver -k 2>/dev/null || true
    fi
    echo "Wine session stopped"
    ;;
  *)
    echo "usage: wine_session.sh start WINE_KEEPER.exe | stop"
    exit 2
    ;;
esac
