#!/bin/bash
# The relay's systemd unit as systemd reads it: every key known, every
# value taken, and the program it starts the one just built. systemd-analyze
# only warns of a key it does not know, so any word from it fails the test.
set -euo pipefail
unit_in=$1
relay=$2
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
sed "s#^ExecStart=/usr/bin/zanporu-relay #ExecStart=$relay #" "$unit_in" >"$folder/zanporu-relay.service"
grep -q "^ExecStart=$relay " "$folder/zanporu-relay.service" || { echo "no ExecStart of /usr/bin/zanporu-relay"; exit 1; }
said=$(systemd-analyze verify "$folder/zanporu-relay.service" 2>&1) || { echo "$said"; exit 1; }
if [ -n "$said" ]; then
    echo "$said"
    exit 1
fi
for key in DynamicUser=yes ProtectSystem=strict NoNewPrivileges=yes LimitNOFILE=; do
    grep -q "^$key" "$unit_in" || { echo "the unit has no $key"; exit 1; }
done
