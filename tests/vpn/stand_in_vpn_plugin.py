#!/usr/bin/python3
"""Stand-in NetworkManager VPN service plugin for tests (NOT a real VPN).

NetworkManager spawns it instead of nm-l2tp-service / nm-pptp-service when
the sandbox bind-mounts a .name file pointing here.  It owns the plugin's
D-Bus name, checks that the secrets it needs are present, writes what it
received to /run/velmora-vpn-plugin/<type>.json, opens a tun device and reports an
IPv4 config, so NetworkManager marks the VPN "activated".

Special values (nmcli's answer in brackets, rc=4):
  secret password "bad-password..." -> Failure(LOGIN_FAILED)
                                       ["Error: Connection activation failed: Invalid secrets"]
  data gateway == "192.0.2.99"      -> Failure(CONNECT_FAILED)
                                       ["Error: Connection activation failed: Unknown reason"]
  data gateway == "127.0.0.98"      -> stays "activating" until it is disconnected
Secrets it insists on (NeedSecrets): "password" unless password-flags has
bit 4; "ipsec-psk" if ipsec-enabled=yes, no ipsec-psk data item and
ipsec-psk-flags lacks bit 4.  Stays running after Disconnect.
"""
import fcntl, json, os, socket, struct, sys
import dbus, dbus.service, dbus.mainloop.glib
from gi.repository import GLib

IFACE = "org.freedesktop.NetworkManager.VPN.Plugin"
PATH = "/org/freedesktop/NetworkManager/VPN/Plugin"
STARTING, STARTED, STOPPING, STOPPED = 3, 4, 5, 6
LOGIN_FAILED, CONNECT_FAILED = 0, 1


def ip4(a):  # NM wants in_addr_t (network byte order) as a uint32
    return dbus.UInt32(struct.unpack("=I", socket.inet_aton(a))[0])


def plain(v):
    """dbus types -> json-able python values"""
    if isinstance(v, dict):
        return {str(k): plain(x) for k, x in v.items()}
    if isinstance(v, (list, tuple)):
        return [plain(x) for x in v]
    if isinstance(v, dbus.Boolean):
        return bool(v)
    if isinstance(v, (int, float)):
        return int(v) if isinstance(v, int) else float(v)
    return str(v)


class Plugin(dbus.service.Object):
    def __init__(self, bus, service):
        super().__init__(bus, PATH)
        self.service = service
        self.state = 0
        self.tun = None
        self.loop = GLib.MainLoop()
        os.makedirs("/run/velmora-vpn-plugin", exist_ok=True)

    def _set_state(self, st):
        self.state = st
        self.StateChanged(dbus.UInt32(st))

    def _missing_secret(self, conn):
        vpn = conn.get("vpn", {})
        data, secrets = vpn.get("data", {}), vpn.get("secrets", {})
        need = []
        if int(data.get("password-flags", "0")) & 4 == 0:
            need.append("password")
        if data.get("ipsec-enabled") == "yes" and "ipsec-psk" not in data \
                and int(data.get("ipsec-psk-flags", "0")) & 4 == 0:
            need.append("ipsec-psk")
        return [n for n in need if not secrets.get(n)]

    def _record(self, what, conn):
        # named by the VPN type: a plugin may serve under a per-connection bus name
        kind = str(conn.get("vpn", {}).get("service-type", self.service)).rsplit(".", 1)[-1]
        with open("/run/velmora-vpn-plugin/%s.json" % kind, "a") as f:
            f.write(json.dumps({"call": what, "connection": plain(conn)}) + "\n")

    def _connect(self, conn):
        self._record("Connect", conn)
        vpn = conn["vpn"]
        data, secrets = vpn.get("data", {}), vpn.get("secrets", {})
        self._set_state(STARTING)
        if str(secrets.get("password", "")).startswith("bad-password"):
            GLib.timeout_add(200, self._fail, LOGIN_FAILED)
            return
        if data.get("gateway") == "127.0.0.98":
            return
        if data.get("gateway") == "192.0.2.99":
            GLib.timeout_add(200, self._fail, CONNECT_FAILED)
            return
        GLib.timeout_add(200, self._up, str(data.get("gateway", "192.0.2.1")))

    def _fail(self, reason):
        self.Failure(dbus.UInt32(reason))
        self._set_state(STOPPED)
        return False

    def _up(self, gateway):
        # a real tun device, kept open so it has carrier
        fd = os.open("/dev/net/tun", os.O_RDWR)
        fcntl.ioctl(fd, 0x400454CA, struct.pack("16sH", b"velmoravpn0", 0x0001 | 0x1000))
        self.tun = fd
        self.Config(dbus.Dictionary({
            "gateway": ip4(gateway), "tundev": "velmoravpn0",
            "has-ip4": True, "has-ip6": False, "mtu": dbus.UInt32(1400)},
            signature="sv"))
        self.Ip4Config(dbus.Dictionary({
            "address": ip4("10.99.0.2"), "prefix": dbus.UInt32(32),
            "ptp": ip4("10.99.0.1"), "never-default": True}, signature="sv"))
        self._set_state(STARTED)
        return False

    @dbus.service.method(IFACE, in_signature="a{sa{sv}}", out_signature="")
    def Connect(self, conn):
        self._connect(conn)

    @dbus.service.method(IFACE, in_signature="a{sa{sv}}a{sv}", out_signature="")
    def ConnectInteractive(self, conn, details):
        self._connect(conn)

    @dbus.service.method(IFACE, in_signature="a{sa{sv}}", out_signature="s")
    def NeedSecrets(self, conn):
        self._record("NeedSecrets", conn)
        return "vpn" if self._missing_secret(conn) else ""

    @dbus.service.method(IFACE, in_signature="a{sa{sv}}", out_signature="")
    def NewSecrets(self, conn):
        self._connect(conn)

    @dbus.service.method(IFACE, in_signature="", out_signature="")
    def Disconnect(self):
        self._set_state(STOPPING)
        if self.tun is not None:
            os.close(self.tun)
            self.tun = None
        self._set_state(STOPPED)
        # stays running (NM reuses a running service for the next
        # connection; quitting here races with a quick re-connect)

    @dbus.service.method(IFACE, in_signature="a{sv}", out_signature="")
    def SetConfig(self, c): self.Config(c)

    @dbus.service.method(IFACE, in_signature="a{sv}", out_signature="")
    def SetIp4Config(self, c): self.Ip4Config(c)

    @dbus.service.method(IFACE, in_signature="a{sv}", out_signature="")
    def SetIp6Config(self, c): self.Ip6Config(c)

    @dbus.service.method(IFACE, in_signature="s", out_signature="")
    def SetFailure(self, reason): self.Failure(dbus.UInt32(CONNECT_FAILED))

    @dbus.service.signal(IFACE, signature="u")
    def StateChanged(self, state): pass

    @dbus.service.signal(IFACE, signature="sas")
    def SecretsRequired(self, message, secrets): pass

    @dbus.service.signal(IFACE, signature="a{sv}")
    def Config(self, config): pass

    @dbus.service.signal(IFACE, signature="a{sv}")
    def Ip4Config(self, config): pass

    @dbus.service.signal(IFACE, signature="a{sv}")
    def Ip6Config(self, config): pass

    @dbus.service.signal(IFACE, signature="s")
    def LoginBanner(self, banner): pass

    @dbus.service.signal(IFACE, signature="u")
    def Failure(self, reason): pass

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, iface, prop):
        return dbus.UInt32(self.state)

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, iface):
        return {"State": dbus.UInt32(self.state)}


def main():
    args = sys.argv[1:]

    def opt(name):
        return args[args.index(name) + 1] if name in args else None
    service = opt("--bus-name") or opt("--default-bus-name")
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SystemBus()
    plugin = Plugin(bus, service)
    name = dbus.service.BusName(service, bus)  # keep a reference
    plugin.loop.run()
    del name


if __name__ == "__main__":
    main()
