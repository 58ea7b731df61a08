#!/usr/bin/env python3
# Reads, from outside the program, the accessible tree of the program's window named by the
# second argument ("*" for all of them; the first is the program's name on the bus), as a screen reader gets it:
# one line per part that says something, "role: name", then "<- label" for a label relation,
# the states a reader speaks in brackets and the actions in braces. Unnamed groupings are
# left out, their parts shown in their place. Then checks what no screen may have: a focusable
# part without a name or label, a combo box without a label. Exit status 1 when it finds one.
# Waits a while for the window to appear.
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../atspi"))
from atspi_bus import Atspi, GLib, applications, wait_for  # noqa: E402

S = Atspi.StateType
SPOKEN_STATES = [
    (S.FOCUSED, "focused"),
    (S.CHECKED, "checked"),
    (S.SELECTED, "selected"),
    (S.EXPANDED, "expanded"),
    (S.EDITABLE, "editable"),
]
GROUPINGS = {"filler", "panel", "frame", "scroll pane", "viewport", "unknown", "layered pane"}


def labels(node):
    found = []
    try:
        for relation in node.get_relation_set():
            if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY:
                for i in range(relation.get_n_targets()):
                    found.append(relation.get_target(i).get_name())
    except GLib.Error:
        pass
    return found


def actions(node):
    try:
        action = node.get_action_iface()
        if action is None:
            return []
        return [action.get_action_name(i) for i in range(action.get_n_actions())]
    except (GLib.Error, AttributeError):
        return []


def walk(node, depth, out, problems, path):
    try:
        states = node.get_state_set()
        if not states.contains(S.SHOWING) and depth > 0:
            return
        role = node.get_role_name()
        name = node.get_name() or ""
        label = labels(node)
        acts = [a for a in actions(node) if a not in ("SetFocus",)]
        focusable = states.contains(S.FOCUSABLE)
        shown = [word for state, word in SPOKEN_STATES if states.contains(state)]
        says = name or label or focusable or acts or role not in GROUPINGS
        here = path + "/" + role + (":" + name if name else "")
        if says:
            line = "  " * depth + f"{role}: {name}"
            if label:
                line += " <- " + " / ".join(label)
            if shown:
                line += " [" + ", ".join(shown) + "]"
            if acts:
                line += " {" + ", ".join(acts) + "}"
            out.append(line)
            if focusable and not name and not label and role != "scroll bar":
                problems.append("focusable without a name: " + here)
            if role == "combo box" and not label:
                problems.append("combo box without a label: " + here)
        deeper = depth + 1 if says else depth
        for i in range(min(node.get_child_count(), 60)):
            walk(node.get_child_at_index(i), deeper, out, problems, here)
    except GLib.Error:
        pass


def main():
    program, window = sys.argv[1], sys.argv[2]

    def look():
        for app in applications():
            if app.get_name() != program:
                continue
            out, problems = [], []
            for w in range(app.get_child_count()):
                top = app.get_child_at_index(w)
                if top is not None and (window == "*" or top.get_name() == window):
                    walk(top, 0, out, problems, "")
            if out:
                return out, problems
        return None

    found = wait_for(look)
    if found is None:
        print(f"no window {window!r} of {program!r} on the accessibility bus", file=sys.stderr)
        return 1
    out, problems = found
    print("\n".join(out))
    for problem in problems:
        print("PROBLEM " + problem)
    return 1 if problems else 0


sys.exit(main())
