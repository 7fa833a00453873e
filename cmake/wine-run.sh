#!/bin/sh
# wine-run.sh PREFIX PROGRAM [ARGUMENT...]
# Runs a Windows program under Wine in PREFIX, a prefix of the build tree's own, made on first use (about
# 10 s). The prefix uses Wine's null graphics driver: the tests make windows but need no display.
prefix=$1
shift
export WINEPREFIX="$prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
(
    flock 9
    if [ ! -f "$prefix/.graphics-driver-null" ]; then
        wineboot -i
        wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f
        # The driver is chosen when Wine's desktop starts: start everything again with the new one.
        wineserver -k
        wineserver -w
        touch "$prefix/.graphics-driver-null"
    fi
    # One server for the whole test run, kept 30 s after its last program: starting Wine afresh for each
    # of many short test programs would take seconds each. Does nothing if the server already runs. It
    # must not inherit the lock.
    wineserver -p30 9>&-
) 9>"$prefix.lock" </dev/null >/dev/null 2>&1

# Wine's server and services outlive the program and would hold on to its output pipes, keeping whoever
# reads them waiting: the program writes to files, passed on once it has ended.
output=$(mktemp) errors=$(mktemp)
wine "$@" >"$output" 2>"$errors"
status=$?
cat "$output"
cat "$errors" >&2
rm -f "$output" "$errors"
exit $status
