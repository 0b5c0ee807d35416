#!/usr/bin/env python3
"""The installed Windows client under Wine, against the development stack running natively.

    windows_client_test.py CASE --dist DIST --setup SETUP.exe --devstack BIN
        --config devstack.json --wine-run tools/wine-run --out FOLDER

CASE is "installer" (silent install, then the uninstaller removes it all) or "client" (the
installed client: sign-in page, sign-in, one running copy, settings in the registry, Steam
discovery, a region test through the route probe, a connection through the development engine).
Each case runs in a Wine prefix of its own (a copy of the prepared one) on a private Xvfb display.
The window is seen as pictures and driven with xdotool by its fixed layout; what the client does
is seen from outside: the development stack's request log and its nodes' handshake counts, the
programs the client starts, the registry.
"""
import argparse
import json
import os
import pathlib
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TITLE = "توورین | TOVRIN"
INSTALLED = "drive_c/users/{user}/AppData/Local/Programs/Tovrin"
SHORTCUT = "drive_c/users/{user}/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Tovrin.lnk"
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tovrin"
SCHEME_KEY = r"HKCU\Software\Classes\tovrin"
SETTINGS_KEY = r"HKCU\Software\Tovrin\Tovrin"
WINESERVER = "/usr/lib/wine/wineserver"  # beside tools/wine-run's /usr/lib/wine/wine64
DEADLINE = 90  # seconds for one thing to happen under a loaded Wine
# Places in the window (930 x 569), as tools/screenshots clicks them.
NAME_FIELD = (705, 265)
PASSWORD_FIELD = (705, 331)
REMEMBER_BOX = (888, 368)
DIAL = (378, 217)
SECOND_ROUTE_SELECT = (71, 375)  # on the Servers page of the stack's first region


class Failure(Exception):
    pass


def wait_for(what, condition, deadline=DEADLINE):
    """Polls condition until it returns a true value, which it returns."""
    end = time.monotonic() + deadline
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(0.2)


class Machine:
    """A Wine prefix of its own, a private X display and the development stack."""

    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.prefix = work / "prefix"
        prepared = subprocess.run([args.wine_run, "--prefix"], check=True, capture_output=True,
                                  text=True).stdout.strip()
        shutil.copytree(prepared, self.prefix, symlinks=True)
        self.user = os.environ.get("USER") or subprocess.run(["id", "-un"], capture_output=True, text=True).stdout.strip()
        self.processes = []
        self.display = self.start_display()
        self.origin = None

    def start_display(self):
        read, write = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x800x24",
                                 "-nolisten", "tcp"], pass_fds=[write], stderr=subprocess.DEVNULL)
        os.close(write)
        self.processes.append(xvfb)
        with os.fdopen(read) as pipe:
            return ":" + pipe.readline().strip()

    def env(self, **extra):
        env = dict(os.environ, WINEPREFIX=str(self.prefix), DISPLAY=self.display, WINEDEBUG="-all",
                   # Direct3D 11 fails under Wine: Qt Quick's software renderer.
                   WINEQT_QUICK_BACKEND="software")
        env.pop("QT_QPA_PLATFORM", None)
        if self.origin:
            env["TOVRIN_API_ORIGIN"] = self.origin
        env.update(extra)
        return env

    def wine(self, *arguments, check=True, timeout=DEADLINE):
        return subprocess.run([self.args.wine_run, *map(str, arguments)], env=self.env(),
                              capture_output=True, text=True, timeout=timeout, check=check)

    def start(self, *arguments):
        process = subprocess.Popen([self.args.wine_run, *map(str, arguments)], env=self.env(),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True)
        self.processes.append(process)
        return process

    def path(self, template):
        return self.prefix / template.format(user=self.user)

    def registry(self, key, value=None):
        """The value's data, or None; with no value, whether the key exists."""
        query = ["reg", "query", key] + (["/ve"] if value == "" else ["/v", value] if value else [])
        result = self.wine(*query, check=False)
        if result.returncode != 0:
            return None
        if value is None:
            return True
        # "    NAME    REG_TYPE    DATA" (a name may hold blanks; the default value is "(Default)")
        wanted = "(Default)" if value == "" else value
        for line in result.stdout.splitlines():
            match = re.match(r"^ {4}(.+?) {4}(REG_\w+)(?: {4}(.*))?$", line.rstrip("\r"))
            if match and match.group(1).lower() == wanted.lower():
                return match.group(3) or ""
        return None

    def registry_values(self, key):
        """The names of the key's values."""
        result = self.wine("reg", "query", key, check=False)
        return [line.split()[0] for line in result.stdout.splitlines() if line.startswith("    ")]

    def start_devstack(self):
        self.devstack_log = self.work / "devstack.log"
        devstack = subprocess.Popen([self.args.devstack, "--config", self.args.config, "--port", "0",
                                     "--log", str(self.devstack_log)],
                                    stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.processes.append(devstack)
        self.origin = devstack.stdout.readline().strip()
        self.devstack = devstack
        return devstack

    def log_lines(self):
        return self.devstack_log.read_text().splitlines() if self.devstack_log.exists() else []

    def count_requests(self, request):
        """Log lines "<time> <method> <path> <status>" holding request ("POST /path/ 200")."""
        return sum(1 for line in self.log_lines() if f" {request}" in line)

    def wait_for_request(self, request):
        wait_for(f"{request} in the service's log", lambda: self.count_requests(request) > 0)

    def handshakes(self, node):
        """How many handshakes the stack's node has answered."""
        self.devstack.stdin.write(f"handshakes {node}\n")
        self.devstack.stdin.flush()
        while True:  # the accounts listed at start come first
            line = self.devstack.stdout.readline().strip()
            if re.fullmatch(r"\d+", line):
                return int(line)
            if line.startswith("unknown") or not line and self.devstack.poll() is not None:
                raise Failure(f"the stack cannot count handshakes of {node}: {line}")

    def regions(self):
        return json.loads(pathlib.Path(self.args.config).read_text())["regions"]

    def first_region_nodes(self):
        return [node["id"] for node in self.regions()[0]["nodes"]]

    def all_nodes(self):
        return [node["id"] for region in self.regions() for node in region["nodes"]]

    def running(self, name):
        """Whether a program of this prefix whose command line holds name runs."""
        pids = subprocess.run(["pgrep", "-f", name], capture_output=True, text=True).stdout.split()
        mark = f"WINEPREFIX={self.prefix}".encode()
        for pid in pids:
            try:
                if mark in pathlib.Path(f"/proc/{pid}/environ").read_bytes().split(b"\0"):
                    return True
            except OSError:
                pass
        return False

    def stop_wine(self):
        """Ends every Windows program of this prefix, as a shutdown would."""
        subprocess.run([WINESERVER, "-k"], env=self.env(), stderr=subprocess.DEVNULL, check=False)

    def close(self):
        self.stop_wine()
        for process in reversed(self.processes):
            try:
                os.killpg(process.pid, signal.SIGKILL) if process.poll() is None and os.getpgid(process.pid) == process.pid else process.kill()
            except (ProcessLookupError, PermissionError):
                pass
            process.wait()


class Window:
    """The client's window, seen as pictures and driven with xdotool by its fixed layout
    (930 x 569), as tools/screenshots does. Wine 8's UI Automation cannot read Qt's tree: its
    calls into the client's provider do not return."""

    # Sidebar destinations, top to bottom.
    DASHBOARD, SERVERS, REPORTS = 0, 2, 5

    def __init__(self, machine):
        self.machine = machine
        self.id = wait_for("the client's window",
                           lambda: self.xdotool("search", "--name", "TOVRIN").split()[:1])[0]

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool", *arguments], env=dict(os.environ, DISPLAY=self.machine.display),
                              capture_output=True, text=True).stdout

    def size(self):
        geometry = self.xdotool("getwindowgeometry", self.id)
        match = re.search(r"Geometry: (\d+)x(\d+)", geometry)
        return (int(match.group(1)), int(match.group(2))) if match else None

    def ppm(self):
        dump = subprocess.run(["xwd", "-silent", "-id", self.id], env=dict(os.environ, DISPLAY=self.machine.display),
                              capture_output=True).stdout
        return subprocess.run(["xwdtopnm"], input=dump, capture_output=True).stdout if dump else b""

    def picture(self):
        return Picture(self.ppm())

    def settled(self, what, unlike=None):
        """The picture once two grabs in a row are alike (and differ from unlike, if given)."""
        last = [None]

        def still():
            now = self.picture()
            alike = last[0] is not None and now.pixels == last[0].pixels and now.width > 0
            last[0] = now
            return now if alike and (unlike is None or unlike.differs(now)) else None
        return wait_for(what, still)

    def click(self, x, y):
        self.xdotool("mousemove", "--window", self.id, str(x), str(y), "click", "1")

    def type(self, text):
        self.xdotool("type", "--delay", "20", text)

    def key(self, key):
        self.xdotool("key", key)

    def destination(self, index):
        rows = wait_for("the sidebar's eight destinations",
                        lambda: (lambda r: r if len(r) == 8 else None)(self.picture().sidebar_rows()))
        self.click(843, rows[index])

    def screenshot(self, path):
        pnm = self.ppm()
        pathlib.Path(path).write_bytes(subprocess.run(["pnmtopng"], input=pnm, capture_output=True, check=True).stdout)
        return Picture(pnm).distinct_colours()


class Picture:
    """A binary PPM (P6, 8 bits) as xwdtopnm writes it."""

    def __init__(self, ppm):
        fields, rest = [], ppm
        while len(fields) < 4 and rest:
            rest = rest.lstrip()
            if rest.startswith(b"#"):
                rest = rest.split(b"\n", 1)[1]
                continue
            field, rest = rest.split(None, 1) if len(fields) < 3 else (rest[:rest.index(b"\n")], rest[rest.index(b"\n") + 1:])
            fields.append(field)
        self.width, self.height = (int(fields[1]), int(fields[2])) if len(fields) == 4 else (0, 0)
        self.pixels = rest[: self.width * self.height * 3] if self.width else b""

    def grey(self, x, y):
        at = (y * self.width + x) * 3
        r, g, b = self.pixels[at:at + 3]
        return (r * 299 + g * 587 + b * 114) // 1000

    def distinct_colours(self):
        return len({self.pixels[i:i + 3] for i in range(0, len(self.pixels), 3 * 7)})

    def differs(self, other):
        return self.pixels != other.pixels

    def sidebar_rows(self):
        """The middle row of each sidebar destination's icon, top to bottom: the icons stand in
        the column x 889 to 906 between the brand (y 119) and the bottom margin (y 559); a row
        lit at x 884 too is a focus ring's edge."""
        if self.width < 930 or self.height < 569:
            return []
        rows, first, last = [], -1, -100
        for y in range(119, 560):
            lit = any(self.grey(x, y) >= 128 for x in range(889, 907))
            if not lit or self.grey(884, y) >= 128:
                continue
            if y - last > 6:
                if first >= 0:
                    rows.append((first + last) // 2)
                first = y
            last = y
        if first >= 0:
            rows.append((first + last) // 2)
        return rows


def check(condition, message):
    if not condition:
        raise Failure(message)
    print(f"ok: {message}")


def install(machine):
    machine.wine(machine.args.setup, "/S", timeout=300)
    program = machine.path(INSTALLED) / "tovrin-desktop.exe"
    wait_for("the installed files", program.exists)
    return program


def case_installer(machine):
    program = install(machine)
    folder = program.parent
    for name in ["tovrin-desktop.exe", "tovrin-hopmeter.exe", "uninstall.exe", "qt.conf",
                 "plugins/platforms/qwindows.dll", "plugins/tls/qschannelbackend.dll",
                 "plugins/imageformats/qsvg.dll", "plugins/imageformats/qjpeg.dll",
                 "fonts/NotoSansArabicUI-Regular.ttf"]:
        check((folder / name).exists(), f"installed: {name}")
    check(not (folder / "tovrin-tunnel.exe").exists(), "the development engine is not installed")
    check(machine.path(SHORTCUT).exists(), "the Start-menu shortcut")
    command = machine.registry(SCHEME_KEY + r"\shell\open\command", "")
    check((command or "").lower().endswith(r'\programs\tovrin\tovrin-desktop.exe" "%1"'),
          f"the scheme opens the installed client ({command})")
    check(machine.registry(SCHEME_KEY, "URL Protocol") is not None, "the link scheme is registered")
    check(machine.registry(UNINSTALL_KEY, "UninstallString") is not None, "the uninstall entry")
    check(machine.registry(UNINSTALL_KEY, "DisplayVersion") not in (None, ""), "its version")

    # Settings the user had stay unless asked to go.
    machine.wine("reg", "add", SETTINGS_KEY, "/v", "scale", "/t", "REG_SZ", "/d", "110", "/f")
    machine.wine(folder / "uninstall.exe", "/S")
    wait_for("the uninstaller to finish", lambda: not folder.exists())
    check(not machine.path(SHORTCUT).exists(), "the shortcut is removed")
    check(machine.registry(UNINSTALL_KEY) is None, "the uninstall entry is removed")
    check(machine.registry(SCHEME_KEY) is None, "the link scheme is removed")
    check(machine.registry(SETTINGS_KEY, "scale") == "110", "the user's settings are kept")

    program = install(machine)
    machine.wine(program.parent / "uninstall.exe", "/S", "/REMOVESETTINGS")
    wait_for("the uninstaller to finish", lambda: not program.parent.exists())
    check(machine.registry(SETTINGS_KEY) is None, "asked to, the uninstaller removes the settings")


def fake_steam_library(machine):
    """A Steam folder in the registry whose second library holds CS2."""
    steam = machine.prefix / "drive_c/Steam"
    library = machine.prefix / "drive_c/Games/SteamLibrary"
    (steam / "steamapps").mkdir(parents=True)
    (steam / "steam.exe").write_bytes(b"MZ")
    (steam / "steamapps/libraryfolders.vdf").write_text(
        '"libraryfolders"\n{\n\t"0"\n\t{\n\t\t"path"\t\t"C:\\\\Steam"\n\t}\n'
        '\t"1"\n\t{\n\t\t"path"\t\t"C:\\\\Games\\\\SteamLibrary"\n\t}\n}\n')
    (library / "steamapps").mkdir(parents=True)
    (library / "steamapps/appmanifest_730.acf").write_text(
        '"AppState"\n{\n\t"appid"\t\t"730"\n\t"installdir"\t\t"Counter-Strike Global Offensive"\n}\n')
    game = library / "steamapps/common/Counter-Strike Global Offensive/game/bin/win64"
    game.mkdir(parents=True)
    (game / "cs2.exe").write_bytes(b"MZ")
    machine.wine("reg", "add", r"HKCU\Software\Valve\Steam", "/v", "SteamPath", "/t", "REG_SZ",
                 "/d", "c:/steam", "/f")



def case_client(machine):
    machine.start_devstack()
    fake_steam_library(machine)
    program = install(machine)
    # The development engine, beside the client in this copy only.
    shutil.copy(pathlib.Path(machine.args.dist).parent / "client/bin/tovrin-tunnel.exe", program.parent)
    out = pathlib.Path(machine.args.out)

    first = machine.start(program)
    window = Window(machine)
    check(window.size() == (930, 569), "the window is 930 × 569")
    sign_in_page = window.settled("the sign-in page")
    check(window.screenshot(out / "windows-sign-in.png") > 50,
          f"the sign-in page is drawn ({out / 'windows-sign-in.png'})")

    # One running copy: a plain second start hands over and ends with 0.
    second = machine.wine(program, timeout=DEADLINE)
    check(second.returncode == 0, "a second start ends with exit code 0")
    check(first.poll() is None, "the first copy still runs")

    # A link hands its launch id over the named pipe; signed out, the first copy starts the
    # browser sign-in for it by registering its listener for the launch with the service.
    launch = "0123456789abcdef" * 4
    handed = machine.wine(program, f"tovrin://open/{launch}", timeout=DEADLINE)
    check(handed.returncode == 0, "a start with a link ends with exit code 0")
    machine.wait_for_request("POST /api/desktop/link/")
    print("ok: the running copy started the browser sign-in for the link")

    # Password sign-in, typed, with the user name remembered.
    window.click(*NAME_FIELD)
    window.type("demo")
    window.click(*REMEMBER_BOX)
    window.click(*PASSWORD_FIELD)
    window.type("tovrin-demo")
    window.key("Return")
    machine.wait_for_request("POST /api/desktop/login/ 200")
    wait_for("the main window with its eight destinations",
             lambda: len(window.picture().sidebar_rows()) == 8)
    window.settled("the Dashboard", unlike=sign_in_page)
    print("ok: signed in: the main window with its eight destinations")
    window.screenshot(out / "windows-dashboard.png")
    check(machine.registry(SETTINGS_KEY + r"\Login", "rememberedName") == "demo",
          "the remembered user name is in the registry")

    # A region test through the route probe: every node of the first region answers
    # handshakes from the probe the client starts.
    nodes = machine.first_region_nodes()
    before = {node: machine.handshakes(node) for node in nodes}
    window.destination(Window.SERVERS)
    wait_for("the route probe to run", lambda: machine.running("tovrin-hopmeter.exe"))
    measuring = window.picture()
    wait_for("handshakes with every node of the region",
             lambda: all(machine.handshakes(node) > before[node] for node in nodes))
    wait_for("the region test to end", lambda: not machine.running("tovrin-hopmeter.exe"))
    window.settled("the measured region", unlike=measuring)
    window.screenshot(out / "windows-servers.png")
    print(f"ok: the region test measured {', '.join(nodes)} with the route probe")
    # The second row's "select": the choice is kept per account in the client's own settings.
    window.click(*SECOND_ROUTE_SELECT)
    route = wait_for("the chosen route in the registry",
                     lambda: machine.registry_values(SETTINGS_KEY + r"\gameServer"))
    print(f"ok: the chosen route is kept in the registry ({route})")

    # The Reports page before any session, to tell a filed one from it.
    window.destination(Window.REPORTS)
    no_sessions = window.settled("the Reports page")

    # Connect from the dial through the development engine. CS2, selected by default, needs its
    # launch file for that: found through the Steam folder in the registry.
    window.destination(Window.DASHBOARD)
    disconnected = window.settled("the Dashboard again")
    total = sum(machine.handshakes(node) for node in machine.all_nodes())
    window.click(*DIAL)
    wait_for("the development engine to start", lambda: machine.running("tovrin-tunnel.exe"))
    print("ok: CS2 is found through the Steam folder in the registry (the connection starts)")
    wait_for("the engine's handshake with the node",
             lambda: sum(machine.handshakes(node) for node in machine.all_nodes()) > total)
    window.settled("the connected Dashboard", unlike=disconnected)
    window.screenshot(out / "windows-connected.png")
    print("ok: connected through the development engine")
    window.click(*DIAL)
    wait_for("the engine to end", lambda: not machine.running("tovrin-tunnel.exe"))
    window.destination(Window.REPORTS)
    window.settled("the filed session", unlike=no_sessions)
    window.screenshot(out / "windows-reports.png")
    print("ok: disconnected; the Reports page shows the session")

    # Settings survive a restart: the remembered name is in the field, so a password alone
    # signs in.
    machine.stop_wine()
    first.wait(timeout=DEADLINE)
    machine.start(program)
    window = Window(machine)
    window.settled("the sign-in page after the restart")
    signed_in = machine.count_requests("POST /api/desktop/login/ 200")
    window.click(*PASSWORD_FIELD)
    window.type("tovrin-demo")
    window.key("Return")
    wait_for("a sign-in with the remembered name",
             lambda: machine.count_requests("POST /api/desktop/login/ 200") > signed_in)
    print("ok: the settings survive a restart")

    # An installation over the running client stops instead of leaving half of each version.
    check(machine.wine(machine.args.setup, "/S", timeout=300, check=False).returncode != 0,
          "the installer stops while the client runs")
    check(program.exists() and (program.parent / "qml").exists(), "the running installation is whole")

    # The uninstaller removes the scheme as the client itself registered it.
    machine.stop_wine()
    machine.wine(program.parent / "uninstall.exe", "/S")
    wait_for("the uninstaller to finish", lambda: not program.parent.exists())
    check(machine.registry(SCHEME_KEY) is None, "the link scheme the client registered is removed")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=["installer", "client"])
    for name in ["dist", "setup", "devstack", "config", "wine-run", "out"]:
        parser.add_argument(f"--{name}", required=True)
    args = parser.parse_args()
    pathlib.Path(args.out).mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="tovrin-wine-") as work:
        machine = Machine(args, pathlib.Path(work))
        try:
            {"installer": case_installer, "client": case_client}[args.case](machine)
        except Failure as failure:
            print(f"FAIL: {failure}")
            return 1
        finally:
            machine.close()
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
