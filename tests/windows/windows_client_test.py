#!/usr/bin/env python3
"""The installed Windows client under Wine, against the development stack running natively.

    windows_client_test.py CASE --dist DIST --setup SETUP.exe --uia UIA-TREE.exe --devstack BIN
        --config devstack.json --wine-run tools/wine-run --out FOLDER

CASE is "installer" (silent install, then the uninstaller removes it all) or "client" (the
installed client: sign-in page, sign-in, one running copy, settings in the registry, Steam
discovery, a region test through the route probe, a connection through the development engine).
Each case runs in a Wine prefix of its own (a copy of the prepared one) on a private Xvfb display.
The window is seen through UI Automation (uia-tree.exe) and driven with xdotool, as a user would.
"""
import argparse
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
DEADLINE = 90  # seconds for one thing to happen under a loaded Wine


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

    def start_devstack(self):
        self.devstack_log = self.work / "devstack.log"
        devstack = subprocess.Popen([self.args.devstack, "--config", self.args.config, "--port", "0",
                                     "--log", str(self.devstack_log)],
                                    stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.processes.append(devstack)
        self.origin = devstack.stdout.readline().strip()
        return devstack

    def log_lines(self):
        return self.devstack_log.read_text().splitlines() if self.devstack_log.exists() else []

    def close(self):
        subprocess.run(["env", f"WINEPREFIX={self.prefix}", "wineserver", "-k"],
                       stderr=subprocess.DEVNULL, check=False)
        for process in reversed(self.processes):
            try:
                os.killpg(process.pid, signal.SIGKILL) if process.poll() is None and os.getpgid(process.pid) == process.pid else process.kill()
            except (ProcessLookupError, PermissionError):
                pass
            process.wait()


class Window:
    """The client's window: its accessibility tree (UI Automation) and xdotool for input."""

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

    def elements(self):
        """(name, (left, top, right, bottom)) of every element, in tree order."""
        result = self.machine.wine(self.machine.args.uia, TITLE, check=False)
        elements = []
        for line in result.stdout.splitlines():
            parts = line.split("|", 2)
            if len(parts) == 3:
                rectangle = tuple(int(v) for v in parts[1].split(","))
                elements.append((parts[2], rectangle))
        return elements

    def find(self, name):
        return next((e for e in self.elements() if e[0] == name), None)

    def wait_for_name(self, what, test):
        return wait_for(what, lambda: next((e for e in self.elements() if test(e[0])), None))

    def click(self, element):
        left, top, right, bottom = element[1]
        self.xdotool("mousemove", str((left + right) // 2), str((top + bottom) // 2), "click", "1")

    def press(self, name):
        self.click(self.wait_for_name(f'a control named "{name}"', lambda n: n == name))

    def type(self, text):
        self.xdotool("type", "--delay", "20", text)

    def key(self, key):
        self.xdotool("key", key)

    def screenshot(self, path):
        dump = subprocess.run(["xwd", "-silent", "-id", self.id], env=dict(os.environ, DISPLAY=self.machine.display),
                              capture_output=True, check=True).stdout
        pnm = subprocess.run(["xwdtopnm"], input=dump, capture_output=True, check=True).stdout
        pathlib.Path(path).write_bytes(subprocess.run(["pnmtopng"], input=pnm, capture_output=True, check=True).stdout)
        return distinct_colours(pnm)


def distinct_colours(pnm):
    """How many different colours a binary PPM holds (a uniform picture has one)."""
    fields, rest = [], pnm
    while len(fields) < 4:
        rest = rest.lstrip()
        if rest.startswith(b"#"):
            rest = rest.split(b"\n", 1)[1]
            continue
        field, rest = rest.split(None, 1) if len(fields) < 3 else (rest.split(None, 1)[0], rest.split(None, 1)[1])
        fields.append(field)
    width, height = int(fields[1]), int(fields[2])
    pixels = rest[: width * height * 3]
    return len({pixels[i:i + 3] for i in range(0, len(pixels), 3 * 7)})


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
                 "plugins/platforms/qwindows.dll", "fonts"]:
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
    devstack = machine.start_devstack()
    fake_steam_library(machine)
    program = install(machine)
    # The development engine, beside the client in this copy only.
    shutil.copy(pathlib.Path(machine.args.dist).parent / "client/bin/tovrin-tunnel.exe", program.parent)

    first = machine.start(program)
    window = Window(machine)
    check(window.size() == (930, 569), "the window is 930 × 569")
    picture = pathlib.Path(machine.args.out) / "windows-sign-in.png"
    window.wait_for_name("the sign-in page", lambda n: n == "نام کاربری")
    check(window.screenshot(picture) > 50, f"the sign-in page is drawn ({picture})")

    # One running copy: a plain second start hands over and ends with 0.
    second = machine.wine(program, timeout=DEADLINE)
    check(second.returncode == 0, "a second start ends with exit code 0")
    check(first.poll() is None, "the first copy still runs")

    # A link hands its launch id over the named pipe; signed out, the first copy starts the
    # browser sign-in for it by registering its listener for the launch with the service.
    launch = "0123456789abcdef" * 4
    handed = machine.wine(program, f"tovrin://open/{launch}", timeout=DEADLINE)
    check(handed.returncode == 0, "a start with a link ends with exit code 0")
    wait_for("the link's browser sign-in to reach the service",
             lambda: any("/api/desktop/link" in line for line in machine.log_lines()))
    print("ok: the running copy started the browser sign-in for the link")

    # Password sign-in, typed.
    window.press("نام کاربری")
    window.type("demo")
    password = window.wait_for_name("the password field", lambda n: n.startswith("رمز"))
    window.click(password)
    window.type("tovrin-demo")
    window.key("Return")
    window.wait_for_name("the display name", lambda n: "کاربر نمایشی" in n)
    print("ok: signed in; the Dashboard shows the display name")
    window.screenshot(pathlib.Path(machine.args.out) / "windows-dashboard.png")

    # Settings live in the registry under the organisation and application names.
    check(machine.registry(SETTINGS_KEY + r"\Login", "rememberedName") == "demo",
          "the remembered user name is in the registry")

    # Installed games: the Steam library's CS2.
    window.press("بازی‌ها")
    window.wait_for_name("CS2 found installed", lambda n: "Counter-Strike 2" in n or n == "CS2")
    print("ok: CS2 is found through the Steam folder in the registry")

    # A region test through the route probe, against the stack's nodes.
    window.press("سرورها")
    window.wait_for_name("a measured node", lambda n: re.search(r"\d+ ms\s+·\s+\d/3", n) is not None)
    print("ok: the region test measured nodes with the route probe")

    # Connect from the dial through the development engine, then disconnect.
    window.press("داشبورد")
    dial = window.wait_for_name("the connect dial", lambda n: n in ("اتصال", "وصل شو", "اتصال سریع"))
    window.click(dial)
    window.wait_for_name("the engine's round trip", lambda n: re.search(r"\d+ ms", n) is not None)
    print("ok: connected through the development engine; its round trip is shown")
    window.click(window.wait_for_name("the disconnect dial", lambda n: "قطع" in n))
    window.press("گزارش اتصال")
    window.wait_for_name("the filed session", lambda n: re.search(r"\d+\s*دقیقه|:\d\d", n) is not None)
    print("ok: the session is filed")

    # Settings survive a restart: the user name is remembered on the next sign-in page.
    subprocess.run(["env", f"WINEPREFIX={machine.prefix}", "wineserver", "-k"], check=False)
    first.wait()
    machine.start(program)
    window = Window(machine)
    window.wait_for_name("the remembered name", lambda n: n == "demo")
    print("ok: the settings survive a restart")
    devstack.stdin.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=["installer", "client"])
    for name in ["dist", "setup", "uia", "devstack", "config", "wine-run", "out"]:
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
