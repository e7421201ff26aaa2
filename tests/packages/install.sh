#!/usr/bin/env bash
# install.sh SOURCE BUILD GAMEPORT MASTERUDP MASTERHTTP: builds both packages
# from BUILD, installs them into a fresh minimal Debian 12 root, runs there
# what the units run (as their user: systemd does not run in a chroot) and
# then removes and purges them. Exit 0 passed, 77 skipped (with one line
# saying why), anything else failed.
set -euo pipefail
source=$1 build=$2 gameport=$3 masterudp=$4 masterhttp=$5
began=$SECONDS
phase() { echo "[$((SECONDS - began)) s] $*"; }
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "making and entering a Debian root needs root"
for tool in debootstrap lintian dpkg-deb dpkg-shlibdeps chroot setpriv curl; do
    command -v $tool >/dev/null || skip "$tool is not installed (scripts/install-deps.sh installs it)"
done

# The Debian mirror apt uses here, for debootstrap to use too.
mirror() {
    local uri
    uri=$(awk '/^URIs:/ { uri = $2 } /^Suites:/ && / bookworm( |$)/ && uri { print uri; exit }' \
        /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
    [ -n "$uri" ] || uri=$(awk '$1 == "deb" && $3 == "bookworm" { print $2; exit }' /etc/apt/sources.list 2>/dev/null || true)
    echo "${uri:-http://deb.debian.org/debian}"
}

# The Debian root from debootstrap is kept for every build folder and clone
# on this machine (BRICKFRAY_DEBIAN_CACHE moves it): only the first run on a
# machine pays for it. Each run works in a copy of its own in the build folder.
shared=${BRICKFRAY_DEBIAN_CACHE:-/var/cache/brickfray-tests}
base=$shared/bookworm
cache=$build/debootstrap
root=$cache/run
mkdir -p "$cache" "$shared"
exec 9>"$cache/lock"
flock 9 # one run at a time per build folder
exec 8>"$shared/lock" # held while the shared root is made, copied or added to

unmountall() {
    local m
    for m in $(awk -v r="$root/" 'index($2, r) == 1 { print $2 }' /proc/mounts | sort -r); do
        umount -l "$m" || true
    done
}
removeroot() {
    unmountall
    if awk -v r="$root/" 'index($2, r) == 1 { found = 1 } END { exit !found }' /proc/mounts; then
        fail "something is still mounted under $root"
    fi
    rm -rf --one-file-system "$root"
}
pids=()
cleanup() {
    local p
    for p in "${pids[@]}"; do
        { kill -KILL "$p" && wait "$p"; } 2>/dev/null || true
    done
    removeroot
}
trap cleanup EXIT

phase "packages from $build"
"$source/scripts/package.sh" --from "$build" --out "$cache/packages" >"$cache/package.log" 2>&1 ||
    { cat "$cache/package.log"; fail "package.sh"; }
client=$(ls "$cache"/packages/brickfray_*_amd64.deb)
server=$(ls "$cache"/packages/brickfray-server_*_amd64.deb)
du -k "$client" "$server"

phase "lintian"
lintian --fail-on error --suppress-tags-from-file /dev/null "$client" "$server" >"$cache/lintian.log" 2>&1 ||
    { cat "$cache/lintian.log"; fail "lintian reports errors"; }
grep -E '^[EW]:' "$cache/lintian.log" || true

flock 8
if [ ! -e "$base/.complete" ]; then
    rm -rf --one-file-system "$base"
    url=$(mirror)
    phase "debootstrap bookworm (minbase) from $url, kept in $base"
    if ! debootstrap --variant=minbase --keyring=/usr/share/keyrings/debian-archive-keyring.gpg \
        bookworm "$base" "$url" >"$cache/debootstrap.log" 2>&1; then
        tail -n 5 "$cache/debootstrap.log"
        rm -rf --one-file-system "$base"
        skip "debootstrap could not make a Debian 12 root from $url"
    fi
    touch "$base/.complete"
    phase "debootstrap done"
fi

removeroot
cp -a "$base" "$root"
flock -u 8
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
cp "$client" "$server" "$root/tmp/"
inside=(chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin:/usr/games HOME=/root LANG=C.UTF-8)
inside() { "${inside[@]}" "$@"; }
# A program started in the root in the background, its pid (the program's
# own: chroot, env and setpriv each exec the next) in $started; the lock on
# the cache stays with this script.
background() {
    local log=$1 stdin=$2
    shift 2
    "${inside[@]}" "$@" <"$stdin" >"$log" 2>&1 8>&- 9>&- &
    started=$!
    pids+=("$started")
}

phase "install"
aptinstall() {
    inside env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "/tmp/$(basename "$client")" "/tmp/$(basename "$server")" >>"$cache/apt.log" 2>&1
}
# With the lists and packages kept from an earlier run apt needs no network;
# the lists are fetched when there are none or a package is missing.
: >"$cache/apt.log"
if ! aptinstall; then
    inside apt-get update -qq >>"$cache/apt.log" 2>&1 || { tail -n 5 "$cache/apt.log"; skip "the Debian registry is not reachable from the root"; }
    if ! aptinstall; then
        tail -n 20 "$cache/apt.log"
        grep -q 'Failed to fetch\|Temporary failure resolving' "$cache/apt.log" && skip "the Debian registry is not reachable"
        fail "apt-get install of the packages"
    fi
fi
# What was fetched is kept for the next run's fresh root.
flock 8
cp -n "$root"/var/cache/apt/archives/*.deb "$base/var/cache/apt/archives/" 2>/dev/null || true
cp -a "$root/var/lib/apt/lists/." "$base/var/lib/apt/lists/"
flock -u 8
inside getent passwd brickfray-server >/dev/null || fail "no system user brickfray-server"

# A key of a unit's [Service] section, with %i as instance.
unitkey() {
    sed -n "s/^$2=//p" "$root/lib/systemd/system/$1" | tail -n 1 | sed "s/%i/$3/g"
}
# Runs what the unit runs (its ExecStart in its WorkingDirectory, with its
# EnvironmentFile and StandardInput, as its User and Group) in the background;
# its output goes to LOG; the pid lands in $started.
rununit() {
    local unit=$1 instance=$2 log=$3
    local user group folder input environment command
    user=$(unitkey "$unit" User "$instance")
    group=$(unitkey "$unit" Group "$instance")
    folder=$(unitkey "$unit" WorkingDirectory "$instance")
    input=$(unitkey "$unit" StandardInput "$instance")
    environment=$(unitkey "$unit" EnvironmentFile "$instance")
    command=$(unitkey "$unit" ExecStart "$instance")
    [ -n "$user" ] && [ -n "$command" ] || fail "$unit has no User or ExecStart"
    local script="cd ${folder:-/} && "
    [ -n "$environment" ] && script+="set -a && . ${environment#-} && set +a && "
    script+="exec $command"
    local stdin=/dev/null
    case $input in file:*) stdin=$root${input#file:} ;; esac
    background "$log" "$stdin" setpriv --reuid="$user" --regid="$group" --init-groups \
        env HOME=/var/lib/brickfray-server /bin/sh -c "$script"
}
waitfor() { # waitfor SECONDS WHAT COMMAND...: polls COMMAND until it succeeds
    local until=$((SECONDS + $1)) what=$2
    shift 2
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $until ] || fail "waited in vain for $what"
        sleep 0.2
    done
}

phase "an instance and the master"
inside brickfray-server-instance alpha "$gameport" >/dev/null
folder=$root/var/lib/brickfray-server/alpha
grep -qx "port $gameport" "$folder/config.ini" || fail "the instance's config.ini has no port $gameport"
printf 'master 127.0.0.1\nmasterport %s\n' "$masterudp" >>"$folder/config.ini"
printf 'gen\n4\nPackaged Alpha\ny\n' >"$folder/server.answers"
sed -i "s/^MASTER_OPTIONS=.*/MASTER_OPTIONS=\"--udp $masterudp --http $masterhttp\"/" "$root/etc/default/brickfray-master"
masterlog=$cache/master.log serverlog=$cache/server.log
rununit brickfray-master.service "" "$masterlog"
master=$started
waitfor 20 "the master to start" grep -q "$masterhttp" "$masterlog"
rununit brickfray-server@.service alpha "$serverlog"
instance=$started
waitfor 60 "the instance to finish its dialogue" grep -q 'Server Setup Finished' "$serverlog"
[ "$(stat -c %u "/proc/$instance")" = "$(inside id -u brickfray-server)" ] || fail "the instance does not run as brickfray-server"

phase "two bots for 20 s"
inside useradd --create-home player
botlog=$cache/bots.log
background "$botlog" /dev/null setpriv --reuid=player --regid=player --init-groups env HOME=/home/player \
    brickfray-bot --count 2 --seconds 20 "127.0.0.1:$gameport"
bots=$started
listed() {
    curl -sf "http://127.0.0.1:$masterhttp/servers.json" |
        grep -q "\"name\": *\"Packaged Alpha\".*\"players\": *2\|\"players\": *2.*\"name\": *\"Packaged Alpha\""
}
waitfor 60 "the master to list the instance with both bots" listed
curl -sf "http://127.0.0.1:$masterhttp/servers.json" | grep -q "\"port\": *$gameport" || fail "the master lists another port"
wait "$bots" || { cat "$botlog"; fail "the bots could not play on the instance"; }
player=$root/home/player/.local/share/brickfray
[ -f "$player/config.ini" ] && [ -L "$player/kv6" ] || fail "no player folder in ~/.local/share/brickfray"

phase "stop the instance (SIGTERM, the unit's stop) and the master"
kill -TERM "$instance"
wait "$instance" || { cat "$serverlog"; fail "the instance did not end with status 0 on SIGTERM"; }
grep -q 'Terminated: quitting' "$serverlog" || fail "the instance did not take SIGTERM as quit"
ls "$folder"/demos/*.demo >/dev/null 2>&1 || fail "the instance recorded no demo"
inside brickfray-demo info "/var/lib/brickfray-server/alpha/$(cd "$folder" && ls demos/*.demo | head -n 1)" |
    grep -q 'Packaged Alpha' || fail "the instance's demo does not read back"
kill -TERM "$master"
wait "$master" || fail "the master did not end with status 0 on SIGTERM"

phase "upgrade, remove, purge"
inside dpkg -i "/tmp/$(basename "$client")" "/tmp/$(basename "$server")" >"$cache/dpkg.log" 2>&1 ||
    { cat "$cache/dpkg.log"; fail "installing the packages over themselves"; }
[ -f "$folder/server.answers" ] && ls "$folder"/demos/*.demo >/dev/null || fail "the upgrade lost the instance's files"
inside apt-get remove -y -qq brickfray-server brickfray >>"$cache/dpkg.log" 2>&1 || fail "apt-get remove"
[ ! -e "$root/usr/lib/brickfray" ] || fail "removal left /usr/lib/brickfray"
[ -f "$folder/config.ini" ] && ls "$folder"/demos/*.demo >/dev/null || fail "removal lost the instance's files"
inside getent passwd brickfray-server >/dev/null || fail "removal took the system user"
purge=$(inside dpkg --purge brickfray-server brickfray 2>&1) || { echo "$purge"; fail "dpkg --purge"; }
echo "$purge" | grep -q 'removing /var/lib/brickfray-server' || fail "purge did not say what it removes"
[ ! -e "$root/var/lib/brickfray-server" ] || fail "purge left /var/lib/brickfray-server"
! inside getent passwd brickfray-server >/dev/null || fail "purge left the system user"
! inside getent group brickfray-server >/dev/null || fail "purge left the group"
left=$(cd "$root" && find . -xdev -name '*brickfray*' ! -path './tmp/*' ! -path './home/player/*' ! -path './proc/*')
[ -z "$left" ] || fail "purge left: $left"
[ -f "$player/config.ini" ] || fail "the player's own files went with the packages"
phase "passed"
