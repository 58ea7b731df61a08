#!/usr/bin/env python3
# Lists, from outside the program, the children of the accessible named by the first argument,
# one "role: name" per line with " (expanded)" for an open one, as a screen reader finds them.
# Waits a while for it to appear.
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../atspi"))
from atspi_bus import Atspi, applications, find_named, wait_for  # noqa: E402


def main():
    name = sys.argv[1]

    def look():
        for app in applications():
            found = find_named(app, name)
            if found is not None:
                return found
        return None

    found = wait_for(look)
    if found is None:
        print(f"nothing named {name!r} on the accessibility bus", file=sys.stderr)
        return 1
    for c in range(found.get_child_count()):
        child = found.get_child_at_index(c)
        expanded = child.get_state_set().contains(Atspi.StateType.EXPANDED)
        suffix = " (expanded)" if expanded else ""
        print(f"{child.get_role_name()}: {child.get_name()}{suffix}")
    return 0


sys.exit(main())
