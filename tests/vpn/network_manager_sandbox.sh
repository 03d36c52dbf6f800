#!/bin/bash
# A real NetworkManager with its own system bus, inside private pid, net, mount and uts namespaces,
# for the VPN tests. Nothing of the machine is touched: /run, NetworkManager's state and connection
# folders and /etc/ipsec.d are empty tmpfs mounts in there, /etc/ipsec.secrets and /etc/resolv.conf
# private copies, and the only network is lo plus a veth pair that leads nowhere. The l2tp and pptp
# VPN services are replaced by stand_in_vpn_plugin.py (this kernel cannot run a tunnel), which lets
# real NetworkManager and real nmcli reach "activated" and records what it received.
#
#   network_manager_sandbox.sh start DIR      DIR receives the logs, init.pid (host PID of the
#                                            namespaces' first process) and ready
#   network_manager_sandbox.sh exec DIR CMD  runs CMD inside
#   network_manager_sandbox.sh stop DIR      ends everything (TERM to the first process)
set -u
# The system's own tools only: a test may have put stand-ins (an nmcli that always fails) first.
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
ME=$(readlink -f "$0")
HERE=$(dirname "$ME")

write_configs() {
  local D=$1
  mkdir -p "$D/conf.d"
  cat > "$D/bus.conf" <<'CONF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=/run/dbus/system_bus_socket</listen>
  <pidfile>/run/dbus/pid</pidfile>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="root"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
CONF
  # keyfile only, no DNS, hostname or connectivity changes
  cat > "$D/NetworkManager.conf" <<'CONF'
[main]
plugins=keyfile
no-auto-default=*
dns=none
rc-manager=unmanaged
hostname-mode=none
auth-polkit=false

[logging]
level=INFO
backend=syslog
audit=false

[connectivity]
enabled=false
CONF
}

inside() {  # the namespaces' first process; $1 = DIR
  local D=$1 t
  set -e
  mount -n -t tmpfs -o mode=0755 velmora-run /run   # -n: the host's /run/mount/utab stays untouched
  mkdir -p /run/dbus /run/lock /run/NetworkManager
  mount -t tmpfs -o mode=0700 velmora-nm-lib /var/lib/NetworkManager
  mount -t tmpfs -o mode=0700 velmora-nm-conns /etc/NetworkManager/system-connections
  mount -t tmpfs -o mode=0755 velmora-ipsecd /etc/ipsec.d
  for f in /etc/ipsec.secrets /etc/resolv.conf; do
    [ -e "$f" ] || continue
    cp "$f" "$D/$(basename "$f")"; mount --bind "$D/$(basename "$f")" "$f"
  done
  # a read-only sysfs: NetworkManager then manages devices without waiting for udev
  mount -t sysfs -o ro velmora-sys /sys
  for t in l2tp pptp; do
    printf '#!/bin/sh\nexec /usr/bin/python3 %s "$@" --default-bus-name org.freedesktop.NetworkManager.%s\n' \
      "$HERE/stand_in_vpn_plugin.py" "$t" > "$D/stand-in-$t"
    chmod +x "$D/stand-in-$t"
    sed "s|^program=.*|program=$D/stand-in-$t|" "/usr/lib/NetworkManager/VPN/nm-$t-service.name" > "$D/nm-$t-service.name"
    mount --bind "$D/nm-$t-service.name" "/usr/lib/NetworkManager/VPN/nm-$t-service.name"
  done
  ip link set lo up
  hostname velmora-sandbox
  dbus-daemon --config-file="$D/bus.conf" --fork --print-pid=3 3>"$D/dbus.pid"
  for _ in $(seq 250); do [ -S /run/dbus/system_bus_socket ] && break; sleep 0.02; done
  # empty config folders: the default ones would load ifupdown
  NetworkManager --no-daemon --config="$D/NetworkManager.conf" \
      --config-dir="$D/conf.d" --system-config-dir="$D/conf.d" >"$D/nm.log" 2>&1 &
  echo $! > "$D/nm.pid"
  for _ in $(seq 500); do
    nmcli -t -f RUNNING general 2>/dev/null | grep -qx running && break; sleep 0.02
  done
  # A base connection with a default route into a dead end: without one every VPN fails at once
  # with "Could not find source connection."
  ip link add velmora0 type veth peer name velmora1
  ip link set velmora1 up
  for _ in $(seq 250); do nmcli -t -f DEVICE device | grep -qx velmora0 && break; sleep 0.02; done
  nmcli connection add type ethernet ifname velmora0 con-name velmora-base \
    ipv4.method manual ipv4.addresses 198.51.100.2/24 ipv4.gateway 198.51.100.1 ipv6.method disabled >/dev/null
  nmcli -w 20 connection up velmora-base >/dev/null
  echo ready > "$D/ready"
  set +e
  trap 'kill -TERM $(cat "$D/nm.pid") 2>/dev/null; wait $(cat "$D/nm.pid") 2>/dev/null
        kill -TERM $(cat "$D/dbus.pid") 2>/dev/null; exit 0' TERM INT
  while :; do sleep 3600 & wait $!; done
}

case "${1:-}" in
  start)
    D=$(readlink -f "$2"); mkdir -p "$D"; rm -f "$D/ready" "$D/init.pid"
    write_configs "$D"
    setsid unshare --pid --fork --mount-proc --net --mount --uts --propagation private \
      "$ME" __inside "$D" </dev/null >"$D/init.log" 2>&1 &
    echo $! > "$D/unshare.pid"
    for _ in $(seq 1500); do
      [ -s "$D/ready" ] && break
      kill -0 "$(cat "$D/unshare.pid")" 2>/dev/null || { echo "the sandbox ended while starting:" >&2; cat "$D/init.log" >&2; exit 1; }
      sleep 0.02
    done
    [ -s "$D/ready" ] || { echo "the sandbox was not ready after 30 s" >&2; cat "$D/init.log" >&2; exit 1; }
    # the host PID of the namespaces' first process: unshare's only child
    cat /proc/"$(cat "$D/unshare.pid")"/task/*/children | tr -d ' \n' > "$D/init.pid"
    ;;
  exec)
    D=$(readlink -f "$2"); shift 2
    exec nsenter --target "$(cat "$D/init.pid")" --pid --net --mount --uts -- "$@"
    ;;
  stop)
    D=$(readlink -f "$2")
    U=$(cat "$D/unshare.pid"); I=$(cat "$D/init.pid" 2>/dev/null || true)
    [ -n "$I" ] && kill -TERM "$I" 2>/dev/null
    for _ in $(seq 250); do kill -0 "$U" 2>/dev/null || break; sleep 0.02; done
    # the kernel ends every other process of a pid namespace with its first one
    if kill -0 "$U" 2>/dev/null; then [ -n "$I" ] && kill -KILL "$I"; kill -KILL "$U" 2>/dev/null; fi
    wait "$U" 2>/dev/null
    exit 0
    ;;
  __inside) inside "$2" ;;
  *) echo "usage: $0 start|exec|stop DIR [CMD...]" >&2; exit 2 ;;
esac
