#!/usr/bin/env bash
# Cross-builds the engine's codecs (libjpeg-turbo with its libjpeg 6b API,
# OpenJPEG, and libdeflate) as static libraries for the Windows targets, from
# Debian's own source packages, into a cache outside the build folder:
#   ${VELMO_DEPS_CACHE:-~/.cache/velmopdf/mingw}/<triplet>/{include,lib}
# A second run finds the cache and builds nothing.
#   scripts/mingw_deps.sh [triplet...]   (default: i686-w64-mingw32 x86_64-w64-mingw32)
set -euo pipefail

cache="${VELMO_DEPS_CACHE:-$HOME/.cache/velmopdf/mingw}"
triplets=("$@")
if [ ${#triplets[@]} -eq 0 ]; then
  # every Windows target whose cross compiler is installed
  for t in i686-w64-mingw32 x86_64-w64-mingw32; do
    command -v "$t-gcc-posix" >/dev/null && triplets+=("$t")
  done
fi
packages=(libjpeg-turbo openjpeg2 libdeflate)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# The version of each source package is part of the cache stamp, so a newer
# Debian source rebuilds the libraries once.
stamp_for() {
  local v s=""
  for p in "${packages[@]}"; do
    v=$(apt-cache showsrc "$p" 2>/dev/null | awk '/^Version:/ {print $2; exit}')
    s="$s$p=${v:-unknown};"
  done
  echo "$s"
}

# A cache is whole when its stamp names every package of the list: a package
# added to the list rebuilds the cache once.
all_cached() {
  local t p
  for t in "${triplets[@]}"; do
    [ -f "$cache/$t/.built" ] || return 1
    for p in "${packages[@]}"; do
      grep -q "\(^\|;\)$p=" "$cache/$t/.built" || return 1
    done
  done
  return 0
}

# apt-get source needs source entries: the machine's own binary entries,
# repeated as deb-src, in a file of ours (no host name is written here).
ensure_source_entries() {
  apt-cache showsrc libjpeg-turbo 2>/dev/null | grep -q '^Package:' && return 0
  local out=/etc/apt/sources.list.d/velmopdf-src.sources
  local tmp; tmp=$(mktemp)
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && [ "$f" != "$out" ] || continue
    sed -e 's/^Types:.*/Types: deb-src/' "$f" >>"$tmp"
    echo >>"$tmp"
  done
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | sed -e 's/^deb /deb-src /' \
      >"$tmp.list" || true
    [ -s "$tmp.list" ] && $SUDO cp "$tmp.list" /etc/apt/sources.list.d/velmopdf-src.list
    rm -f "$tmp.list"
  fi
  [ -s "$tmp" ] && $SUDO cp "$tmp" "$out"
  rm -f "$tmp"
  $SUDO apt-get update -qq
}

if all_cached; then
  echo "mingw_deps: cached in $cache"
  exit 0
fi

ensure_source_entries
stamp=$(stamp_for)
src="$cache/src"
mkdir -p "$src"
for p in "${packages[@]}"; do
  if ! ls -d "$src/$p"-*/ >/dev/null 2>&1; then
    (cd "$src" && apt-get source -qq "$p" >/dev/null 2>&1)
  fi
done
jpeg_src=$(ls -d "$src"/libjpeg-turbo-*/ | head -1)
opj_src=$(ls -d "$src"/openjpeg2-*/ | head -1)
deflate_src=$(ls -d "$src"/libdeflate-*/ | head -1)
jobs=$(nproc 2>/dev/null || echo 2)

for t in "${triplets[@]}"; do
  prefix="$cache/$t"
  if [ -f "$prefix/.built" ] && [ "$(cat "$prefix/.built")" = "$stamp" ]; then
    echo "mingw_deps: $t cached"
    continue
  fi
  echo "mingw_deps: building the codecs for $t"
  work="$cache/build/$t"
  # Built beside the cache and swapped in whole, so a build that links
  # against the old cache meanwhile never sees half of it.
  final="$prefix"
  prefix="$cache/build/$t.new"
  rm -rf "$work" "$prefix"
  mkdir -p "$work" "$prefix/include" "$prefix/lib"
  cross=(-DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR="${t%%-*}"
         -DCMAKE_C_COMPILER="$t-gcc-posix" -DCMAKE_RC_COMPILER="$t-windres"
         -DCMAKE_FIND_ROOT_PATH="/usr/$t" -DCMAKE_BUILD_TYPE=Release
         -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_POLICY_DEFAULT_CMP0091=NEW)

  # libjpeg-turbo: only the static library of the 6b API, no SIMD, no tools.
  cmake -S "$jpeg_src" -B "$work/jpeg" -G Ninja "${cross[@]}" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
    -DWITH_JPEG7=OFF -DWITH_JPEG8=OFF -Wno-dev >/dev/null 2>&1
  cmake --build "$work/jpeg" --target jpeg-static -j"$jobs" >/dev/null
  cp "$work/jpeg/libjpeg.a" "$prefix/lib/"
  cp "$work/jpeg/jconfig.h" "$jpeg_src/jpeglib.h" "$jpeg_src/jmorecfg.h" "$jpeg_src/jerror.h" "$prefix/include/"

  # OpenJPEG: the static library alone.
  cmake -S "$opj_src" -B "$work/openjpeg" -G Ninja "${cross[@]}" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON -DBUILD_CODEC=OFF -DBUILD_TESTING=OFF \
    -DBUILD_DOC=OFF -Wno-dev >/dev/null 2>&1
  cmake --build "$work/openjpeg" --target openjp2 -j"$jobs" >/dev/null
  cp "$work/openjpeg/bin/libopenjp2.a" "$prefix/lib/" 2>/dev/null || \
    find "$work/openjpeg" -name 'libopenjp2.a' -exec cp {} "$prefix/lib/" \;
  cp "$opj_src/src/lib/openjp2/openjpeg.h" "$work/openjpeg/src/lib/openjp2/opj_config.h" "$prefix/include/"
  [ -f "$opj_src/src/lib/openjp2/opj_stdint.h" ] && cp "$opj_src/src/lib/openjp2/opj_stdint.h" "$prefix/include/"

  # libdeflate: the static library alone (its Makefile names it
  # libdeflatestatic.lib for MinGW), built in its source tree.
  make -C "$deflate_src" -s clean >/dev/null
  make -C "$deflate_src" -s -j"$jobs" CC="$t-gcc-posix" AR="$t-ar" DISABLE_SHARED=1 \
    libdeflatestatic.lib >/dev/null
  mv "$deflate_src/libdeflatestatic.lib" "$prefix/lib/libdeflate.a"
  make -C "$deflate_src" -s clean >/dev/null
  cp "$deflate_src/libdeflate.h" "$prefix/include/"

  rm -rf "$work"
  echo "$stamp" >"$prefix/.built"
  rm -rf "$final.old"
  [ -d "$final" ] && mv "$final" "$final.old"
  mv "$prefix" "$final"
  rm -rf "$final.old"
done
echo "mingw_deps: done ($cache)"
