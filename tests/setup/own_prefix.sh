# Sourced by the installer's tests under wine64, which change the spooler and
# so use a Wine prefix of their own, not the one the other suites share.
#
#   own_prefix WINE64_SH PREFIX   makes the prefix when needed (through the
#                                 runner) and sets $prefix; exits 77 (skipped)
#                                 without wine64
#   in_prefix PROGRAM [ARGS...]   runs a Windows program there, with Wine's
#                                 messages as WINEDEBUG says (default none).
#                                 Not through the runner: it runs a program that
#                                 fails without a word a second time, and our
#                                 installers are silent and fail on purpose here.

own_prefix() {
  export VELMO_WINE64_PREFIX=$2
  bash "$1" prepare >/dev/null
  prefix=$VELMO_WINE64_PREFIX
}

in_prefix() {
  WINEPREFIX="$prefix" WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="mscoree,mshtml=" /usr/lib/wine/wine64 "$@"
}
