# Sourced by the installer's tests under wine64, which change the spooler and
# so use a Wine prefix of their own, not the one the other suites share.
#
#   own_prefix WINE64_SH PREFIX   makes the prefix when needed (through the
#                                 runner), sets $prefix and holds it for the
#                                 caller alone; exits 77 (skipped) without wine64
#   in_prefix PROGRAM [ARGS...]   runs a Windows program there, with Wine's
#                                 messages as WINEDEBUG says (default none).
#                                 Not through the runner: it runs a program that
#                                 fails without a word a second time, and our
#                                 installers are silent and fail on purpose here.

own_prefix() {
  export VELMO_WINE64_PREFIX=$2
  bash "$1" prepare >/dev/null
  prefix=$VELMO_WINE64_PREFIX
  # One test at a time in the prefix, also across build folders (the win32
  # build's tests of the 64-bit set use the win64 build's prefix), until the
  # calling script ends.
  exec 7>"$prefix.tests.lock"
  flock 7
}

in_prefix() {
  # Wine's server outlives the program: it must not keep the prefix's lock.
  WINEPREFIX="$prefix" WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="mscoree,mshtml=" /usr/lib/wine/wine64 "$@" 7>&-
}
