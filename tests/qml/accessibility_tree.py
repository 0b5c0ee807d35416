#!/usr/bin/python3
"""Drives the real client through its accessibility tree (AT-SPI), as a screen reader would.

    dbus-run-session -- /usr/bin/python3 accessibility_tree.py BUILD_FOLDER

Starts its own Xvfb display, the accessibility bus, the fake account service of
tools/screenshots (which accepts any name and password) and the client with accessibility
switched on. Then, only through the tree: every focusable control that shows has a name,
signed out and signed in; an empty sign-in is answered by an alert; the fields are focused
through their SetFocus action and typed into (Qt's text fields offer no EditableText, so the
keys come from xdotool); the sign-in button, the bell and a sidebar button are pressed through
their Press action and do their work; selected and favourite tiles report their state; the
hidden main layout stays out of the tree while signed out. The client must print nothing.
Every wait polls the tree until a deadline.
"""

import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

DEADLINE = 20.0

# Roles of the controls a user operates; each needs a name of its own.
CONTROL_ROLES = {
    "push button", "toggle button", "check box", "radio button", "text", "password text",
    "combo box", "spin button", "slider", "menu item", "page tab", "link", "list item",
}


class Failure(Exception):
    pass


class Processes:
    """The helper programs of one run, stopped in reverse order of their start."""

    def __init__(self):
        self.started = []

    def start(self, command, **options):
        process = subprocess.Popen(command, **options)
        self.started.append(process)
        return process

    def stop_all(self):
        for process in reversed(self.started):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


def read_line(stream, what):
    """One line from a pipe, or a failure once the deadline has passed."""
    ready, _, _ = select.select([stream], [], [], DEADLINE)
    if not ready:
        raise Failure(f"{what} did not answer")
    line = stream.readline()
    if not line:
        raise Failure(f"{what} ended early")
    return line.strip()


def wait_for(condition, what):
    """Polls condition() until it returns something true; the tree may change under a walk."""
    end = time.monotonic() + DEADLINE
    last_error = None
    while time.monotonic() < end:
        try:
            result = condition()
            if result:
                return result
        except Exception as error:  # an object that went away between two calls
            last_error = error
        time.sleep(0.1)
    raise Failure(f"timed out waiting for {what}" + (f" (last error: {last_error})" if last_error else ""))


def start_environment(processes, build, work):
    read_end, write_end = os.pipe()
    processes.start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x640x24", "-nolisten", "tcp"],
                    pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as display:
        os.environ["DISPLAY"] = ":" + read_line(display, "Xvfb")

    processes.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    service = processes.start([os.path.join(build, "bin", "tovrin-screenshot-service")],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    origin = read_line(service.stdout, "the account service")

    environment = dict(os.environ)
    for name in ("HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"):
        folder = os.path.join(work, name.lower())
        os.makedirs(folder, mode=0o700)
        environment[name] = folder
    source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    environment.update({
        "TOVRIN_API_ORIGIN": origin,
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        "QT_QPA_PLATFORM": "xcb",
        "FONTCONFIG_FILE": os.path.join(source, "tools", "fontconfig", "fonts.conf"),
    })
    log = open(os.path.join(work, "client.log"), "w+")
    processes.start([os.path.join(build, "bin", "tovrin-desktop")], env=environment,
                    stdout=log, stderr=subprocess.STDOUT)
    return log


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="tovrin-a11y-")
    processes = Processes()
    try:
        log = start_environment(processes, build, work)
        # Imported only now: the library finds the accessibility bus when it first loads.
        import pyatspi
        Tree(pyatspi).run()
        log.seek(0)
        printed = log.read()
        if printed:
            raise Failure("the client printed:\n" + printed)
    except Failure as failure:
        print("FAIL:", failure)
        return 1
    finally:
        processes.stop_all()
        shutil.rmtree(work, ignore_errors=True)
    print("PASS")
    return 0


class Tree:
    def __init__(self, pyatspi):
        self.atspi = pyatspi

    # Reading the tree.

    def application(self):
        desktop = self.atspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            candidate = desktop.getChildAtIndex(index)
            if candidate is not None and candidate.name == "Tovrin":
                # Every question goes to the client: the tree changes while the test runs.
                candidate.set_cache_mask(0)
                return candidate
        return None

    def nodes(self, root=None):
        """Every node below root (the application by default), depth first."""
        pending = [root or self.application()]
        while pending:
            node = pending.pop()
            if node is None:
                continue
            yield node
            pending.extend(node.getChildAtIndex(i) for i in reversed(range(node.childCount)))

    def states(self, node):
        return {self.atspi.stateToString(state) for state in node.getState().getStates()}

    def showing(self, node):
        return "showing" in self.states(node)

    def find(self, role, name=None, showing=True):
        for node in self.nodes():
            if node.getRoleName() == role and (name is None or node.name == name) \
                    and (not showing or self.showing(node)):
                return node
        return None

    def describe(self, node):
        return f"{node.getRoleName()} '{node.name}' under {node.parent.getRoleName()} '{node.parent.name}'"

    def unnamed_controls(self):
        """The focusable, showing controls a screen reader could not name."""
        found = []
        for node in self.nodes():
            if node.getRoleName() not in CONTROL_ROLES or node.name:
                continue
            states = self.states(node)
            if "focusable" not in states or "showing" not in states:
                continue
            # Qt 6.4 never reports the name of a field that hides its text; such a field
            # carries its label as description instead.
            if node.getRoleName() == "password text" and any(c.isalpha() for c in node.description):
                continue
            found.append(self.describe(node))
        return found

    def expect_all_named(self, where):
        unnamed = wait_for(lambda: (self.unnamed_controls(),), f"a walk of {where}")[0]
        if unnamed:
            raise Failure(f"{where}: controls without a name:\n  " + "\n  ".join(unnamed))

    # Acting through the tree.

    def act(self, node, action):
        actions = node.queryAction()
        for index in range(actions.nActions):
            if actions.getName(index) == action:
                actions.doAction(index)
                return
        raise Failure(f"{self.describe(node)} offers no {action} action")

    def press(self, role, name):
        self.act(wait_for(lambda: self.find(role, name), f"{role} '{name}'"), "Press")

    def type_into(self, field, text):
        self.act(field, "SetFocus")
        wait_for(lambda: "focused" in self.states(field), f"focus in {self.describe(field)}")
        subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)
        wait_for(lambda: field.queryText().characterCount == len(text), f"'{text}' in {self.describe(field)}")

    # The walk.

    def run(self):
        wait_for(self.application, "the client in the accessibility tree")
        submit = wait_for(lambda: self.find("push button", "ورود به توورین"), "the sign-in button")
        self.expect_all_named("the sign-in page")
        for heading in ("به توورین خوش آمدید",):
            wait_for(lambda: self.find("heading", heading), f"the heading '{heading}'")
        for label in ("نام کاربری", "کلمه عبور"):
            wait_for(lambda: self.find("label", label), f"the field label '{label}'")
        hidden = [self.describe(node) for node in self.nodes()
                  if node.getRoleName() == "push button" and node.name in ("داشبورد", "اعلان‌ها")]
        if hidden:
            raise Failure("the hidden main layout is in the tree while signed out: " + ", ".join(hidden))

        # An empty sign-in is refused, and the refusal is an alert.
        self.act(submit, "Press")
        wait_for(lambda: any(node.getRoleName() == "alert" and node.name and self.showing(node)
                             for node in self.nodes()), "the sign-in error as an alert")

        self.type_into(wait_for(lambda: self.find("text", "نام کاربری"), "the user-name field"), "player")
        self.type_into(wait_for(lambda: self.find("password text"), "the password field"), "secret")
        self.press("push button", "ورود به توورین")
        wait_for(lambda: self.find("push button", "داشبورد"), "the sidebar after signing in")
        wait_for(lambda: self.find("push button", "ورود به توورین", showing=False) is None,
                 "the sign-in page to leave the tree")

        # The Dashboard: its header, the selected tile and its star, then every name.
        wait_for(lambda: self.find("label", "داشبورد"), "the page title")
        wait_for(lambda: self.find("label", "تونل برنامه‌ها"), "the header badge")
        wait_for(lambda: any(node.getRoleName() == "check box" and "checked" in self.states(node)
                             and not node.name.startswith("علاقه‌مندی ") for node in self.nodes()),
                 "a selected tile reported checked")
        wait_for(lambda: any(node.getRoleName() == "check box" and node.name.startswith("علاقه‌مندی ")
                             for node in self.nodes()), "a tile's favourite star as a check box")
        self.expect_all_named("the Dashboard")

        self.press("push button", "اعلان‌ها")
        wait_for(lambda: self.find("alert", "اعلان تازه‌ای وجود ندارد."), "the bell's notice as an alert")

        self.press("push button", "سرورها")
        wait_for(lambda: self.find("label", "سرورها") and not self.find("label", "داشبورد"),
                 "the Servers page's title in place of the Dashboard's")
        self.expect_all_named("the Servers page")

        # Settings: saving is disabled until something changes, and the tree says so.
        self.press("push button", "تنظیمات")
        save = wait_for(lambda: self.find("push button", "ذخیرهٔ تنظیمات", showing=False), "the save button")
        if "enabled" in self.states(save) or "sensitive" in self.states(save):
            raise Failure(f"{self.describe(save)} is disabled but reported enabled")
        reduce_motion = wait_for(lambda: self.find("check box", "کاهش حرکت", showing=False), "the motion switch")
        self.act(reduce_motion, "Toggle")
        wait_for(lambda: "enabled" in self.states(save), "the save button enabled once a setting changed")
        self.expect_all_named("the Settings page")


if __name__ == "__main__":
    sys.exit(main())
