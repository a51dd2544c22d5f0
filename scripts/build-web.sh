#!/bin/sh
# Builds the web page: the machine and the driver compiled to WebAssembly by
# Debian's emscripten, with the page's own files, into build-web/, a static
# folder that any static file server serves:
#   scripts/build-web.sh && python3 -m http.server -d build-web
# Intermediate files go to build-web-work/. Set VESKA_NATIVE_BUILD to a
# native build folder that has the free ROM (build/, say) to use its image
# instead of building one. zlib comes from Debian's source package, fetched
# through an apt configuration of this build's own, and is compiled by emcc.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
work="$root/build-web-work"
site="$root/build-web"
jobs=$(nproc 2>/dev/null || echo 2)
mkdir -p "$work"

# emscripten's tools run on the machine's Node.js, which finds Debian's
# JavaScript modules (acorn and the rest) only through NODE_PATH.
acorn=$(dpkg -L node-acorn | grep '/acorn$' | head -n 1)
NODE_PATH=$(dirname "$acorn")
export NODE_PATH

# The free ROM, assembled by a native veska-asm.
native="${VESKA_NATIVE_BUILD:-$work/native}"
if [ ! -f "$native/CMakeCache.txt" ]; then
  cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVESKA_BUILD_HOST=OFF -DVESKA_BUILD_TESTS=OFF -DVESKA_BUILD_BENCH=OFF
fi
cmake --build "$native" -j "$jobs" --target veska_free_rom
free_rom="$native/rom/veska-free-rom.bin"

# zlib, for the state files' checksums.
zlib="$work/zlib"
if [ ! -f "$zlib/lib/libz.a" ]; then
  apt_dir="$work/apt"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/source"
  echo "deb-src http://deb.debian.org/debian bookworm main" > "$apt_dir/sources.list"
  # Only this build's lists are read and written; the machine's apt
  # configuration stays as it is.
  set -- -o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null \
         -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" \
         -o APT::Sandbox::User=root -o Debug::NoLocking=1
  apt-get "$@" -q update
  (cd "$apt_dir/source" && apt-get "$@" -q source zlib)
  src=$(find "$apt_dir/source" -maxdepth 2 -name zlib.h -path '*zlib-*' | head -n 1)
  src=$(dirname "$src")
  rm -rf "$zlib" && mkdir -p "$zlib/obj" "$zlib/include" "$zlib/lib"
  for file in adler32 compress crc32 deflate infback inffast inflate inftrees trees uncompr zutil; do
    emcc -O2 -DHAVE_UNISTD_H -DHAVE_STDARG_H -I"$src" -c "$src/$file.c" -o "$zlib/obj/$file.o"
  done
  emar rcs "$zlib/lib/libz.a" "$zlib"/obj/*.o
  cp "$src/zlib.h" "$src/zconf.h" "$zlib/include/"
fi

emcmake cmake -S . -B "$work/wasm" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESKA_WERROR=ON \
  -DVESKA_FREE_ROM_IMAGE="$free_rom" \
  -DZLIB_INCLUDE_DIR="$zlib/include" -DZLIB_LIBRARY="$zlib/lib/libz.a"
cmake --build "$work/wasm" -j "$jobs"

rm -rf "$site"
mkdir -p "$site"
cp web/index.html web/veska.css web/page.js web/sound-worklet.js "$site/"
cp "$work/wasm/bin/veska.js" "$work/wasm/bin/veska.wasm" "$site/"
echo "The page is in $site"
