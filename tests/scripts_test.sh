#!/usr/bin/env bash
# The scripts of scripts/ as a user meets them, each in a copy of the scripts with stand-ins for the steps it calls:
#  - every script answers --help and -h with its usage and ends with 0;
#  - scripts/demo checks the model file before set-up and build, and names a file that the loader cannot read in
#    one line; a failed run leaves the previous results and nothing of its own;
#  - scripts/test runs the tests of both builds when the first fail, and names what failed;
#  - scripts/setup says what it installed, or that nothing was missing.
# Usage: scripts_test.sh <source folder> <build folder> <scratch folder> <model file>
set -euo pipefail
source_dir="$1"
build_dir="$2"
scratch="$3"
model="$4"
rm -rf "$scratch"
mkdir -p "$scratch"
failures=0

fail() {
    echo "FAIL: $1"
    [ ! -f "$scratch/out" ] || { echo "--- standard output"; cat "$scratch/out"; }
    [ ! -f "$scratch/err" ] || { echo "--- standard error"; cat "$scratch/err"; }
    failures=$((failures + 1))
}

# Runs a command with its output in $scratch/out and $scratch/err; sets $status.
run() {
    status=0
    "$@" >"$scratch/out" 2>"$scratch/err" || status=$?
}

# A stand-in program that records its call in $scratch/calls and ends with the status in its body.
stand_in() {
    local file="$1" body="$2"
    mkdir -p "$(dirname "$file")"
    printf '#!/usr/bin/env bash\necho "%s $(pwd) $*" >>"%s/calls"\n%s\n' "$(basename "$file")" "$scratch" "$body" \
        >"$file"
    chmod +x "$file"
}

## --help and -h
for script in setup build test demo check-format; do
    for option in --help -h; do
        run "$source_dir/scripts/$script" "$option"
        if [ "$status" -ne 0 ] || ! head -n1 "$scratch/out" | grep -q "^usage: scripts/$script" ||
            [ -s "$scratch/err" ]; then
            fail "scripts/$script $option: exit $status, no usage on standard output, or standard error not empty"
        fi
    done
done

## scripts/demo's file checks and failed runs
# A tree with the demo script, set-up and build that only record being run, the build's stand-in programs (the
# loader's summary and the installer are the real ones) and the results of a previous run.
tree="$scratch/tree"
mkdir -p "$tree/scripts" "$tree/build/demo" "$tree/build/standins/converter_core" "$tree/build/standins/renderer"
cp "$source_dir/scripts/demo" "$tree/scripts/demo"
stand_in "$tree/scripts/setup" 'echo "scripts/setup: nothing was missing (all 28 packages are installed)"'
stand_in "$tree/scripts/build" 'exit 0'
ln -s "$build_dir/standins/converter_core/scene_summary" "$tree/build/standins/converter_core/scene_summary"
ln -s "$build_dir/standins/renderer/vexo_install" "$tree/build/standins/renderer/vexo_install"
# A step after the loader's check that fails.
stand_in "$tree/build/standins/converter_core/transfer_demo" 'exit 1'
echo "the previous run's archive" >"$tree/build/demo/scene.vxp"
previous="$(cd "$tree/build" && find . | sort && cat demo/scene.vxp)"

mkdir -p "$scratch/files/folder"
: >"$scratch/files/empty.3ds"
echo "somehost" >"$scratch/files/hostname"
unreadable="$scratch/files/unreadable.3ds"
cp "$model" "$unreadable"
chmod 000 "$unreadable"

# file | exit status | what the one line says | whether set-up and build ran
cases=(
    "/no/such/file|2|/no/such/file: no such file|no"
    "$scratch/files/folder|2|folder: not a regular file|no"
    "$scratch/files/hostname|1|hostname: not a model file that the loader (Assimp) can read|yes"
    "$scratch/files/empty.3ds|1|empty.3ds: not a model file that the loader (Assimp) can read|yes"
)
# Root reads every file.
[ "$(id -u)" -eq 0 ] || cases+=("$unreadable|2|unreadable.3ds: cannot be read|no")
for row in "${cases[@]}"; do
    IFS='|' read -r file expected line built <<<"$row"
    rm -f "$scratch/calls"
    run "$tree/scripts/demo" "$file"
    ran=no
    [ ! -s "$scratch/calls" ] || ran=yes
    if [ "$status" -ne "$expected" ] || [ -s "$scratch/out" ] || [ "$(wc -l <"$scratch/err")" -ne 1 ] ||
        ! grep -qF "$line" "$scratch/err" || [ "$ran" != "$built" ]; then
        fail "scripts/demo $file: exit $status (expected $expected), set-up and build ran: $ran (expected $built)"
    fi
    [ "$(cd "$tree/build" && find . | sort && cat demo/scene.vxp)" = "$previous" ] ||
        fail "scripts/demo $file changed the previous results or left something behind"
done

# A run that fails after it began its folder removes the folder and keeps the previous results.
run "$tree/scripts/demo" "$model"
[ "$status" -ne 0 ] || fail "scripts/demo with a failing step ended with 0"
grep -q "the previous results in .* are kept" "$scratch/err" || fail "scripts/demo: no word of the kept results"
[ "$(cd "$tree/build" && find . | sort && cat demo/scene.vxp)" = "$previous" ] ||
    fail "scripts/demo with a failing step changed the previous results or left something behind"

## scripts/test goes on after a failing half and names what failed
tree="$scratch/test-tree"
mkdir -p "$tree/scripts" "$tree/build" "$tree/build-asan" "$scratch/bin"
cp "$source_dir/scripts/test" "$tree/scripts/test"
# Each stand-in fails when its name (or "ctest" with the tree's folder) is listed in $scratch/failing.
for step in setup check-format build; do
    stand_in "$tree/scripts/$step" "! grep -qx \"$step\${1:+ \$1}\" \"$scratch/failing\""
done
stand_in "$scratch/bin/ctest" "! grep -qx \"ctest \$(basename \"\$(pwd)\")\" \"$scratch/failing\""

# failing steps (comma-separated) | exit status | what the last line says
cases=(
    "|0|scripts/test: the release and asan builds and all their tests passed"
    "ctest build|1|scripts/test: failed: the release tests"
    "ctest build,ctest build-asan|1|scripts/test: failed: the release tests, the asan tests"
    "build release|1|scripts/test: failed: the release build"
    "check-format,build asan|1|scripts/test: failed: the source layout check, the asan build"
)
for row in "${cases[@]}"; do
    IFS='|' read -r failing expected line <<<"$row"
    tr ',' '\n' <<<"$failing" >"$scratch/failing"
    rm -f "$scratch/calls"
    PATH="$scratch/bin:$PATH" run "$tree/scripts/test"
    last="$(cat "$scratch/out" "$scratch/err" | tail -n1)"
    # The sanitizer build is always built, and its tests run unless its build failed.
    asan_ran=yes
    grep -q "^build .* asan " "$scratch/calls" || asan_ran=no
    case "$failing" in *"build asan"*) ;; *) grep -q "^ctest .*/build-asan" "$scratch/calls" || asan_ran=no ;; esac
    if [ "$status" -ne "$expected" ] || [ "$last" != "$line" ] || [ "$asan_ran" = no ]; then
        fail "scripts/test with failing [$failing]: exit $status (expected $expected), last line \"$last\"," \
            "sanitizer build and tests ran: $asan_ran"
    fi
done

## scripts/setup as root: what it installed, or that nothing was missing
bin="$scratch/setup-bin"
mkdir -p "$bin"
ln -s "$(command -v bash)" "$bin/bash"
ln -s "$(command -v grep)" "$bin/grep"
printf '#!%s\necho 0\n' "$(command -v bash)" >"$bin/id"
printf '#!%s\ngrep -qx "$3" "%s/missing" && exit 1; printf "install ok installed"\n' "$(command -v bash)" \
    "$scratch" >"$bin/dpkg-query"
printf '#!%s\necho "apt-get $*" >>"%s/calls"\n' "$(command -v bash)" "$scratch" >"$bin/apt-get"
chmod +x "$bin/id" "$bin/dpkg-query" "$bin/apt-get"
# missing packages | how standard output ends | whether apt-get installs
cases=(
    "|scripts/setup: nothing was missing (all |no"
    "clang zip|scripts/setup: installed clang zip|yes"
)
for row in "${cases[@]}"; do
    IFS='|' read -r missing line installs <<<"$row"
    tr ' ' '\n' <<<"$missing" >"$scratch/missing"
    rm -f "$scratch/calls"
    PATH="$bin" run "$source_dir/scripts/setup"
    installed=no
    grep -q "^apt-get install .* clang zip$" "$scratch/calls" 2>/dev/null && installed=yes
    last="$(tail -n1 "$scratch/out")"
    if [ "$status" -ne 0 ] || [ "${last#"$line"}" = "$last" ] || [ "$installed" != "$installs" ]; then
        fail "scripts/setup with [$missing] missing: exit $status, apt-get installed: $installed"
    fi
done

if [ "$failures" -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
rm -rf "$scratch"
echo "every script answers --help; scripts/demo checks its file first and keeps the previous results;" \
    "scripts/test runs both builds' tests and names what failed; scripts/setup says what it did"
