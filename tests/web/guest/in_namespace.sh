#!/bin/sh
# Runs a command in the network namespace `unshare --net` made for it, with
# loopback up and one more address, 10.77.0.1/24: an address of no loopback
# range, so that a page served from it is no secure context, and one that
# reaches nothing outside this namespace. It sits on a dummy interface, or
# where the kernel has none, on one end of a pair of virtual ethernet ends
# both kept inside.
#   unshare --net sh in_namespace.sh COMMAND...
set -eu
ip link set lo up
if ip link add d0 type dummy 2>/dev/null; then
    device=d0
else
    ip link add d0 type veth peer name d1
    ip link set d1 up
    device=d0
fi
ip address add 10.77.0.1/24 dev "$device"
ip link set "$device" up
exec "$@"
