# Sourced by the tests that run our Windows programs under Wine (bash).
#
#   wine32_runs        Exits 77 (skipped), saying why, unless VELMO_WINE32=1
#                      and this machine runs 32-bit Wine.
#   wine_prepare       Exits 77 (the tests' "skipped") unless VELMO_WINE32=1
#                      (bash scripts/test.sh --wine32), and when Wine is missing
#                      or cannot run 32-bit programs on this machine. Otherwise
#                      creates the prefix named by WINEPREFIX on first use.
#   windows_path PATH  The Windows name of a host path (drive Z: is the root).
#
# Creating a prefix takes minutes, and booting it (the first program of a
# session) minutes more where 32-bit programs run under emulation.
# velmo_add_wine_test gives every test of a build folder the same prefix and a
# session that stays booted for all of them (wine_session.sh); run each
# program once per test rather than once per case, and avoid winepath (a
# program itself): windows_path does the same.

# Exits 77 (skipped), saying why, unless the 32-bit Wine tests were asked
# for and this machine runs 32-bit Wine.
wine32_runs() {
  # Where 32-bit programs run under an emulator, starting Wine takes 10 to 15
  # minutes: these tests run only when asked for. VELMO_WINE32_SKIP_REASON
  # says why they were not (CI: a machine that runs no 32-bit program).
  if [ "${VELMO_WINE32:-}" != 1 ]; then
    echo "SKIPPED: ${VELMO_WINE32_SKIP_REASON:-a 32-bit Wine test; bash scripts/test.sh --wine32 runs it (the win64 preset runs the unit tests under wine64)}"
    exit 77
  fi
  if ! command -v wine >/dev/null; then
    echo "SKIPPED: wine is not installed (scripts/setup.sh installs it)"
    exit 77
  fi
  local version
  if ! version=$(wine --version 2>&1); then
    echo "SKIPPED: wine cannot run 32-bit programs on this machine: $version"
    exit 77
  fi
}

wine_prepare() {
  wine32_runs
  : "${WINEPREFIX:?WINEPREFIX must name the prefix folder}"
  export WINEPREFIX WINEDEBUG=-all DISPLAY=""
  # No Mono or Gecko installer dialogs.
  export WINEDLLOVERRIDES="mscoree,mshtml="

  # Where 32-bit code is emulated, Wine may need longer to start than a test
  # run can give it: past this budget (seconds) the Wine tests report
  # themselves skipped rather than holding up every other check.
  VELMO_WINE_BUDGET="${VELMO_WINE_BUDGET:-900}"
  if [ -f "$WINEPREFIX.too-slow" ]; then
    echo "SKIPPED: Wine did not start within ${VELMO_WINE_BUDGET} s on this machine"
    exit 77
  fi

  local started=$SECONDS
  mkdir -p "$(dirname "$WINEPREFIX")"
  exec 8>"$WINEPREFIX.lock"
  flock 8
  if [ ! -f "$WINEPREFIX/.velmo-ready" ]; then
    echo "creating the Wine prefix $WINEPREFIX (first run only)"
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    local rc=0
    timeout "$VELMO_WINE_BUDGET" wineboot --init >"$WINEPREFIX.log" 2>&1 || rc=$?
    # The registry files are written when the server ends.
    [ "$rc" -ne 0 ] || timeout "$VELMO_WINE_BUDGET" wineserver -w || rc=$?
    if [ "$rc" -eq 124 ]; then
      wineserver -k 2>/dev/null || true
      touch "$WINEPREFIX.too-slow"
      echo "SKIPPED: Wine did not create its prefix within ${VELMO_WINE_BUDGET} s on this machine"
      exit 77
    fi
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      echo "FAILED: wineboot did not create the prefix:"
      cat "$WINEPREFIX.log"
      exit 1
    fi
    touch "$WINEPREFIX/.velmo-ready"
    echo "Wine prefix created in $((SECONDS - started)) s"
  fi
  flock -u 8
}

windows_path() {
  local path
  path=$(realpath -m "$1")
  echo "Z:${path//\//\\}"
}
