#!/usr/bin/env bash
# scripts/package.sh [--from BUILD] [--out DIR]: builds the Debian packages brickfray
# (the client and the player tools, the baked assets, the desktop entry) and
# brickfray-server (server, master, systemd units) into build/packages/.
#
# By default from a clean build of its own in build-package/ (made anew, with
# Debian's hardening flags and without tests). --from BUILD packages the
# programs of an existing normal (not sanitized) build instead, into
# BUILD/packages/, as the package test does with the build it tests. --out
# DIR puts the packages into DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD

from="" out=$source/build/packages
chosenout=""
while [ $# -gt 0 ]; do
    case $1 in
        --from) from=${2:?--from needs a build folder} out=$2/packages ;;
        --out) chosenout=${2:?--out needs a folder} ;;
        *) echo "usage: scripts/package.sh [--from BUILD] [--out DIR]" >&2; exit 2 ;;
    esac
    shift 2
done
[ -z "$chosenout" ] || out=$chosenout

scripts/install-deps.sh
if [ -z "$from" ]; then
    from=$source/build-package
    rm -rf "$from"
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    scripts/build.sh "$from" -DBRICKFRAY_TESTS=OFF -DBRICKFRAY_SANITIZE=OFF -DBRICKFRAY_WERROR=OFF \
        "-DCMAKE_C_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)" \
        "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
        "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)"
fi
from=$(cd "$from" && pwd)
if grep -Eq '^BRICKFRAY_(SANITIZE|TSAN):BOOL=ON' "$from/CMakeCache.txt"; then
    echo "package.sh: $from is a sanitizer build; packages take a normal one" >&2
    exit 1
fi
game=$from/game
for program in client.exe bot demo server master; do
    [ -x "$game/$program" ] || { echo "package.sh: $game/$program is missing" >&2; exit 1; }
done

# One version for both packages: the commit it was built from. The server
# package depends on exactly this version of the client package.
count=$(git rev-list --count HEAD 2>/dev/null || echo 0)
hash=$(git rev-parse --short=10 HEAD 2>/dev/null || echo unknown)
version=0.1.$count+g$hash
out=$(mkdir -p "$out" && cd "$out" && pwd)
stage=$out/stage
rm -rf "$stage"
mkdir -p "$out"
rm -f "$out"/brickfray_*.deb "$out"/brickfray-server_*.deb

# Lays down a file with the given mode, making its folder.
put() { install -D -m "$1" "$2" "$stage/$3"; }
program() {
    put 0755 "$1" "$2/usr/lib/brickfray/$3"
    strip --strip-unneeded --remove-section=.comment --remove-section=.note "$stage/$2/usr/lib/brickfray/$3"
    mkdir -p "$stage/$2/usr/games"
    ln -s "../lib/brickfray/$3" "$stage/$2/usr/games/$4"
}
manpage() {
    local section=${2##*.}
    mkdir -p "$stage/$1/usr/share/man/man$section"
    gzip -9n <"$source/packaging/man/$2" >"$stage/$1/usr/share/man/man$section/$2.gz"
}
docs() {
    put 0644 "$source/packaging/copyright" "$1/usr/share/doc/$1/copyright"
    printf '%s (%s) unstable; urgency=medium\n\n  * Built from commit %s.\n\n -- Brickfray developers <developers@brickfray.net>  %s\n' \
        "$1" "$version" "$hash" "$(date -R -d "@$(git log -1 --format=%ct 2>/dev/null || date +%s)")" |
        gzip -9n >"$stage/$1/usr/share/doc/$1/changelog.gz"
}

client=brickfray
program "$game/client.exe" $client client.exe brickfray
program "$game/bot" $client bot brickfray-bot
program "$game/demo" $client demo brickfray-demo
program "$from/tools/maprender/maprender" $client maprender brickfray-maprender
put 0644 "$source/game/config.ini" $client/usr/share/brickfray/config.ini
for folder in kv6 png wav; do
    for file in "$game/$folder"/*; do
        put 0644 "$file" "$client/usr/share/brickfray/$folder/$(basename "$file")"
    done
done
put 0644 "$game/png/brickfray.png" $client/usr/share/icons/hicolor/64x64/apps/brickfray.png
put 0644 "$source/packaging/brickfray/brickfray.desktop" $client/usr/share/applications/brickfray.desktop
for page in brickfray.6 brickfray-bot.6 brickfray-demo.6 brickfray-maprender.6; do manpage $client $page; done
docs $client

server=brickfray-server
program "$game/server" $server server brickfray-server
program "$game/master" $server master brickfray-master
put 0755 "$source/packaging/brickfray-server/brickfray-server-instance" $server/usr/sbin/brickfray-server-instance
put 0644 "$source/game/config.ini" $server/usr/share/brickfray-server/config.ini
for unit in brickfray-server@.service brickfray-master.service; do
    put 0644 "$source/packaging/brickfray-server/$unit" "$server/lib/systemd/system/$unit"
done
put 0644 "$source/packaging/brickfray-server/brickfray-master.default" $server/etc/default/brickfray-master
for page in brickfray-server.6 brickfray-master.6 brickfray-server-instance.8; do manpage $server $page; done
docs $server
for script in postinst prerm postrm; do
    put 0755 "$source/packaging/brickfray-server/$script" "$server/DEBIAN/$script"
done
echo /etc/default/brickfray-master >"$stage/$server/DEBIAN/conffiles"

# The libraries the programs really link, as dpkg-shlibdeps finds them.
shlibdepends() {
    local work=$out/shlibs
    rm -rf "$work"
    mkdir -p "$work/debian"
    printf 'Source: brickfray\n\nPackage: %s\nArchitecture: amd64\n' "$1" >"$work/debian/control"
    (cd "$work" && dpkg-shlibdeps -O "$stage/$1"/usr/lib/brickfray/*) | sed -n 's/^shlibs:Depends=//p'
    rm -rf "$work"
}
for package in $client $server; do
    mkdir -p "$stage/$package/DEBIAN"
    size=$(du -sk --exclude=DEBIAN "$stage/$package" | cut -f1)
    sed -e "s/@VERSION@/$version/g" -e "s/@SIZE@/$size/" -e "s/@DEPENDS@/$(shlibdepends $package)/" \
        "$source/packaging/$package/control" >"$stage/$package/DEBIAN/control"
    (cd "$stage/$package" && find . -type f ! -path './DEBIAN/*' -printf '%P\0' | sort -z | xargs -0 md5sum) \
        >"$stage/$package/DEBIAN/md5sums"
    dpkg-deb --root-owner-group -Zxz --build "$stage/$package" "$out/${package}_${version}_amd64.deb" >/dev/null
done
rm -rf "$stage"
ls -l "$out"/*.deb
