#!/bin/bash
# Runs the README's command for the installed plug-in exactly as the README writes it, from the build folder and
# without LD_LIBRARY_PATH, a display or QT_QPA_PLATFORM (other than the command's own), with P the installed plug-in
# folder; once the host has started the plug-in, lists the
# libraries that the host process has mapped and checks that the plug-in runs on the installed connector and dialog
# libraries (and on no copy of them from the build) beside the outside libraries that the host provides.
# usage: installed_host_test.sh README BUILD_DIR PREFIX PLUGIN_DIR WORK_DIR
set -u

readme=$1
build=$2
prefix=$(realpath "$3")
plugin_dir=$(realpath "$4")
work=$5

fail() {
    echo "installed_host_test: $*" >&2
    exit 1
}

# The command as the README writes it: the environment it sets, the host's path in the build folder, then its
# arguments.
command=$(grep -oE '^([A-Z_]+=[^ ]+ )*standins/max_host/max_host --plugin P/[^`]*' "$readme" | head -n 1)
[ -n "$command" ] || fail "$readme names no command 'standins/max_host/max_host --plugin P/...'"
echo "README: $command"
command=$(sed -E "s#(^| |=)P(/| |\$)#\\1${plugin_dir}\\2#g; s#(^| |=)P(/| |\$)#\\1${plugin_dir}\\2#g" <<<"$command")
read -r -a args <<<"$command"
echo "run in $build: $command"

mkdir -p "$work"
cd "$build" || fail "no build folder $build"
env -u LD_LIBRARY_PATH -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY "${args[@]}" >"$work/host.out" \
    2>"$work/host.err" &
host=$!

stop_host() {
    kill -TERM "$host" 2>/dev/null
    for _ in $(seq 50); do
        kill -0 "$host" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$host" 2>/dev/null
    wait "$host" 2>/dev/null
}
trap stop_host EXIT

# The host logs StartPlugin once the plug-in is loaded and started; it then waits for the user.
started=
for _ in $(seq 600); do
    if ! kill -0 "$host" 2>/dev/null; then
        wait "$host"
        fail "the host ended ($?) before it started the plug-in:
$(cat "$work/host.out" "$work/host.err")"
    fi
    if grep -q '"event":"StartPlugin"' "$work/host.err"; then
        started=1
        break
    fi
    sleep 0.1
done
[ -n "$started" ] || fail "the host did not start the plug-in within 60 s:
$(cat "$work/host.out" "$work/host.err")"

libraries=$(awk '$6 ~ /\.so(\.[0-9]+)*$|\.gup$/ { print $6 }' "/proc/$host/maps" | sort -u)
echo "libraries mapped by the host, apart from $(grep -cE '^/(usr/)?lib' <<<"$libraries") of the system's:"
grep -vE '^/(usr/)?lib' <<<"$libraries" | sed 's/^/  /'

# Each named library is mapped, and every copy of it lies below the expected folder.
expect_from() {
    local pattern=$1 folder=$2 found
    found=$(grep -E "/${pattern}\$" <<<"$libraries")
    [ -n "$found" ] || fail "$pattern is not mapped"
    while read -r file; do
        case "$file" in
        "$folder"/*) ;;
        *) fail "$file is mapped, expected $pattern from $folder" ;;
        esac
    done <<<"$found"
}
expect_from 'maxLinker\.gup' "$plugin_dir"
expect_from 'libVexoPlugin\.so[.0-9]*' "$prefix"
expect_from 'libvxr_qt\.so[.0-9]*' "$prefix"
build_real=$(realpath "$build")
expect_from 'libsidekit\.so' "$build_real/standins"
expect_from 'libvxr_core\.so' "$build_real/standins"
echo "the installed plug-in runs on the installed connector and dialog libraries"
