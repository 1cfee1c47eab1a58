#!/usr/bin/env bash
# scripts/setup run by a user who is not root, on a machine without sudo, with two packages missing: it must name
# them and the command that installs them, end with 2, and start no package manager.
# Usage: setup_script_test.sh <scripts/setup> <scratch folder>
set -euo pipefail
setup="$1"
scratch="$2"
rm -rf "$scratch"
mkdir -p "$scratch/bin"

# A PATH of stand-ins: the shell and grep as they are, a user id that is not root, a package list that lacks
# clang and zip, and an apt-get that records being run. No sudo.
ln -s "$(command -v bash)" "$scratch/bin/bash"
ln -s "$(command -v grep)" "$scratch/bin/grep"
printf '#!%s\necho 1000\n' "$(command -v bash)" > "$scratch/bin/id"
printf '#!%s\ncase "$3" in clang|zip) exit 1 ;; *) printf "install ok installed" ;; esac\n' \
    "$(command -v bash)" > "$scratch/bin/dpkg-query"
printf '#!%s\ntouch "%s/apt-get-ran"\n' "$(command -v bash)" "$scratch" > "$scratch/bin/apt-get"
chmod +x "$scratch/bin/id" "$scratch/bin/dpkg-query" "$scratch/bin/apt-get"

status=0
PATH="$scratch/bin" "$setup" > "$scratch/out" 2> "$scratch/err" || status=$?

fail() {
    echo "FAIL: $1"
    echo "--- standard output"; cat "$scratch/out"
    echo "--- standard error"; cat "$scratch/err"
    exit 1
}
[ "$status" -eq 2 ] || fail "exit status $status, expected 2"
[ ! -e "$scratch/apt-get-ran" ] || fail "apt-get was run"
[ ! -s "$scratch/out" ] || fail "standard output is not empty"
grep -q "missing Debian packages: clang zip$" "$scratch/err" || fail "the missing packages are not named"
grep -q "apt-get install -y --no-install-recommends clang zip$" "$scratch/err" || fail "no install command"
grep -q "sudo: command not found" "$scratch/err" && fail "sudo was called"
rm -rf "$scratch"
echo "scripts/setup names the missing packages and the install command, and ends with 2"
