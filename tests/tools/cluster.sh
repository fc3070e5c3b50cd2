#!/usr/bin/env bash
# The parallel package's cluster path with the plug-ins: two servers
# (octave-pserver) on machines of their own, and a client that pconnects
# to both and loads frames on them by netcellfun
# (tests/octave/cluster_cases.m), checked against its own halfload.
#
# pconnect dials every server on the package's fixed ports (12502 for
# commands, 12501 for data: pserver's cmd_port and data_port have no
# counterpart in pconnect), and a server listens on every address of its
# machine, so two servers need two network stacks. Each server here is a
# machine of its own: network, host name and process namespaces, linked to
# the client's namespace, which is a private one too (with its own
# /etc/hosts, since the servers look up every peer's name), so nothing of
# the host's network is touched and no port can collide with another
# test's. A server refuses to run as root, so it runs as user nobody, from
# a work folder that nobody can enter (the checkout may lie in root's 0700
# home).
# Debian's parallel 4.0.1 is built without TLS ("TLS not available"), so
# both sides run without it (docs/parallel.md).
#
# Usage: cluster.sh OCTAVE_CLI MEXDIR SUITEDIR
set -euo pipefail
octave=$1 mexdir=$2 suitedir=$3
skip() { echo "skipped: $*"; exit 77; }
as_nobody=(setpriv --reuid=nobody --regid="$(id -gn nobody 2> /dev/null || echo nogroup)" --clear-groups)
server=/usr/libexec/octave-pserver   # where Debian's package puts it (pserver.m looks there too)

if [ -z "${HALFEXR_CLUSTER_WORK:-}" ]; then
  [ "$(id -u)" -eq 0 ] || skip "the machines' namespaces need root (the servers then run as nobody)"
  getent passwd nobody > /dev/null || skip "there is no user nobody to run the servers as"
  [ -x "$server" ] || skip "$server is missing: install the Octave package parallel (Debian: octave-parallel)"
  unshare --net --mount --uts --pid --fork true 2> /dev/null ||
    skip "the system gives no network, mount, host name and process namespaces (unshare)"
  work=$(mktemp -d)
  chmod 755 "$work"
  trap 'rm -rf "$work"' EXIT
  cp -R "$mexdir" "$work/mex"
  cp -R "$suitedir" "$work/suites"
  mkdir "$work/frames"
  chmod -R a+rX "$work"
  # The folders above the work folder (TMPDIR's) must let nobody through.
  "${as_nobody[@]}" test -r "$work/mex/halfload.mex" ||
    skip "user nobody cannot reach $work; point TMPDIR at a folder that others may enter (such as /tmp)"
  # The client's machine: a private network stack, host name and /etc/hosts.
  HALFEXR_CLUSTER_WORK=$work unshare --net --mount --uts bash "$0" "$octave" "$work/mex" "$work/suites"
  exit
fi

work=$HALFEXR_CLUSTER_WORK
ip link add probe type veth peer name probe_peer 2> /dev/null ||
  skip "the system gives no virtual links between network namespaces (veth)"
ip link del probe
client="halfexr-client-$$"
nodes=("halfexr-node1-$$" "halfexr-node2-$$")
holders=()
status=1
stop_servers() {
  # A process namespace ends with its first process, which takes every
  # process in it along: the server and the sessions it started.
  local holder node
  for holder in "${holders[@]}"; do kill -KILL "$holder" 2> /dev/null || true; done
  for holder in "${holders[@]}"; do wait "$holder" 2> /dev/null || true; done
  for node in "${nodes[@]}"; do
    if [ "$status" -ne 0 ]; then tail -n +1 /tmp/octave_error-"$node"* 2> /dev/null || true; fi
    rm -f "/tmp/.octave-$node.pid" /tmp/octave_error-"$node"*
  done
}
trap stop_servers EXIT

# Node k is 10.0.k.2, linked to the client's 10.0.k.1; the client's
# namespace forwards between the nodes, which connect to each other too.
hostname "$client"
{
  echo "127.0.0.1 localhost"
  for k in 1 2; do echo "10.0.$k.1 $client"; echo "10.0.$k.2 ${nodes[$((k - 1))]}"; done
} > "$work/hosts"
mount --bind "$work/hosts" /etc/hosts
ip link set lo up
echo 1 > /proc/sys/net/ipv4/ip_forward

# The first process inside node $1's namespaces, the holder's child, by
# which the others enter them.
first_process() {
  local holder=${holders[$(($1 - 1))]} children=""
  for _ in $(seq 100); do
    children=$(tr -d ' ' < "/proc/$holder/task/$holder/children")
    [ -n "$children" ] && break
    sleep 0.1
  done
  echo "$children"
}

# The sessions a server starts get this test's LD_PRELOAD (the sanitizers'
# runtime, which that build's plug-ins need), the server program itself
# not: under AddressSanitizer it ends where it copies its host name into a
# buffer one byte too short (octave-pserver of parallel 4.0.1).
session="$work/octave_session"
printf '#!/bin/sh\nexec env LD_PRELOAD="%s" "%s" "$@"\n' "${LD_PRELOAD:-}" "$(command -v "$octave")" > "$session"
chmod 755 "$session"

# Each server writes /tmp/.octave-HOSTNAME.pid and will not start where that
# file is held: host names of this run's own keep other runs' servers apart.
for k in 1 2; do
  node=${nodes[$((k - 1))]}
  unshare --net --uts --pid --fork --kill-child sleep infinity &
  holders+=($!)
  inside=$(first_process "$k")
  ip link add "to_node$k" type veth peer name eth0 netns "$inside"
  ip addr add "10.0.$k.1/24" dev "to_node$k"
  ip link set "to_node$k" up
  nsenter -t "$inside" -n -u sh -c "hostname $node && ip link set lo up && ip addr add 10.0.$k.2/24 dev eth0 &&
    ip link set eth0 up && ip route add default via 10.0.$k.1"
  mkdir -m 700 "$work/home_$node"
  chown nobody "$work/home_$node"
  # As on a real machine: an account of no privilege, with a home of its
  # own; the server forks itself into the background.
  (cd "$work/home_$node" && nsenter -t "$inside" -n -u -p -- "${as_nobody[@]}" env -u LD_PRELOAD HOME="$work/home_$node" \
     "$server" --octave-binary="$session" --no-auth)
done

# Both servers listen on both ports before the client connects.
for k in 1 2; do
  inside=$(first_process "$k")
  for _ in $(seq 600); do
    [ "$(nsenter -t "$inside" -n ss -Hltn '( sport = :12501 or sport = :12502 )' | wc -l)" -eq 2 ] && break
    sleep 0.1
  done
done

# timeout: a runaway guard only.
cd "$work"
HALFEXR_CLUSTER_NODES="${nodes[*]}" timeout 300 "$octave" --norc --quiet --no-window-system --no-history \
  --eval "addpath('$work/suites'); exit(run_cases('cluster_cases', '$work/mex', '$work/frames') > 0)" && status=0 || status=$?
exit $status
