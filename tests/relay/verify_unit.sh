#!/bin/bash
# The relay's systemd unit as systemd reads it: every key known, every
# value taken, and the program it starts the one just built. systemd-analyze
# only warns of a key it does not know, so any word from it fails the test.
#
#   verify_unit.sh UNIT RELAY [MANUALS]
#
# MANUALS, a folder of manual pages (an installation's share/man), is where
# the unit's Documentation= must be found; without it that is not looked up.
set -euo pipefail
unit_in=$1
relay=$2
manuals=${3:-}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
sed "s#^ExecStart=/[^ ]*/zanporu-relay #ExecStart=$relay #" "$unit_in" >"$folder/zanporu-relay.service"
grep -q "^ExecStart=$relay " "$folder/zanporu-relay.service" || { echo "no ExecStart of zanporu-relay"; exit 1; }
if [ -n "$manuals" ]; then
    said=$(MANPATH=$manuals systemd-analyze verify "$folder/zanporu-relay.service" 2>&1) || { echo "$said"; exit 1; }
else
    said=$(systemd-analyze verify --man=no "$folder/zanporu-relay.service" 2>&1) || { echo "$said"; exit 1; }
fi
if [ -n "$said" ]; then
    echo "$said"
    exit 1
fi
for key in DynamicUser=yes ProtectSystem=strict NoNewPrivileges=yes LimitNOFILE=; do
    grep -q "^$key" "$unit_in" || { echo "the unit has no $key"; exit 1; }
done
