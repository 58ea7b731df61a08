# Shared by the scripts that read the program from outside over the accessibility bus: the
# bindings, and waiting for what a probe shows to appear there.
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402,F401

WAIT_SECONDS = 30


def applications():
    """The programs on the bus, as a screen reader lists them."""
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None:
            yield app


def find_named(node, name, depth=0):
    """The first accessible under `node` (itself included) named `name`, or None."""
    if node is None or depth > 30:
        return None
    try:
        if node.get_name() == name:
            return node
        for i in range(node.get_child_count()):
            found = find_named(node.get_child_at_index(i), name, depth + 1)
            if found is not None:
                return found
    except GLib.Error:
        pass
    return None


def wait_for(look):
    """Asks `look()` until it answers something other than None, for a while; None then."""
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline:
        found = look()
        if found is not None:
            return found
        time.sleep(0.2)
    return None
