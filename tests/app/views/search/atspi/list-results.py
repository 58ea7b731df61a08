#!/usr/bin/env python3
# Lists, from outside the program, the children of the accessible named by the first argument,
# one "role: name" per line with " (expanded)" for an open one, as a screen reader finds them.
# Waits up to 15 s for it to appear.
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402


def find(node, name, depth=0):
    if node is None or depth > 30:
        return None
    try:
        if node.get_name() == name:
            return node
        for i in range(node.get_child_count()):
            found = find(node.get_child_at_index(i), name, depth + 1)
            if found is not None:
                return found
    except GLib.Error:
        pass
    return None


def main():
    name = sys.argv[1]
    deadline = time.monotonic() + 15
    while time.monotonic() < deadline:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            found = find(desktop.get_child_at_index(i), name)
            if found is not None:
                for c in range(found.get_child_count()):
                    child = found.get_child_at_index(c)
                    expanded = child.get_state_set().contains(Atspi.StateType.EXPANDED)
                    suffix = " (expanded)" if expanded else ""
                    print(f"{child.get_role_name()}: {child.get_name()}{suffix}")
                return 0
        time.sleep(0.2)
    print(f"nothing named {name!r} on the accessibility bus", file=sys.stderr)
    return 1


sys.exit(main())
