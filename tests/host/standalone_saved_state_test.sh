#!/usr/bin/env bash
# The standalone application keeps its state in ~/.config/<name>.settings as
# "<size>.<base64>". A damaged size prefix must be refused: the application
# starts (at its defaults) instead of aborting at every start until the file
# is deleted. Each start is ended after a few seconds by SIGTERM, which
# `timeout` reports as 124; an abort or any other exit is a failure.
#
# usage: standalone_saved_state_test.sh APPLICATION NAME
set -u

app=$1
name=$2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.config"

failures=0

for prefix in -1 2147483648 3000000000 99999999999; do
    cat > "$home/.config/$name.settings" <<SETTINGS
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="filterState" val="$prefix.VMjLgP0....O+fWarAhckI2bo8la8HRLt.iHfTlai8FYo41Y8HRUTYT"/>
</PROPERTIES>
SETTINGS

    HOME=$home XDG_DATA_HOME=$home/data timeout -s TERM 6 "$app" > "$home/out.log" 2>&1
    status=$?

    if [[ $status -eq 124 ]]; then
        echo "ok: $name starts with the size prefix $prefix in its saved state"
    else
        echo "FAIL: $name with the size prefix $prefix in its saved state ended with status $status:"
        tail -n 5 "$home/out.log"
        failures=$((failures + 1))
    fi
done

exit $((failures > 0))
