#!/usr/bin/env python3
# Hears, from outside the program named by the first argument, each part that takes the
# keyboard's focus, as a screen reader is told of it: one line "role: name" per event; and each
# notification that shows, which a reader speaks wherever the focus is, as "role: name" too;
# and each part that opens or closes what follows it, as "role: name [expanded]" or
# "role: name [collapsed]".
# With "--windows" after the name, also each window of the program that turns active or
# inactive, as "window activate: title" or "window deactivate: title".
# Says "listening" once it hears, and runs until it is stopped.
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../atspi"))
from atspi_bus import Atspi, GLib  # noqa: E402


def main():
    program = sys.argv[1]
    windows = "--windows" in sys.argv[2:]

    def heard(event):
        # Heard only so that names read later are current, as a reader keeps them.
        if event.type.startswith("object:property-change"):
            return
        if event.type.startswith("window:"):
            try:
                if event.source.get_application().get_name() == program:
                    print(f"window {event.type[7:]}: {event.source.get_name() or ''}", flush=True)
            except GLib.Error as error:
                print(f"unreadable: {error.message}", flush=True)
            return
        expansion = event.type.endswith(":expanded")
        if event.detail1 != 1 and not expansion:
            return
        try:
            source = event.source
            if source.get_application().get_name() != program:
                return
            role = source.get_role_name()
            if expansion:
                state = "expanded" if event.detail1 == 1 else "collapsed"
                print(f"{role}: {source.get_name() or ''} [{state}]", flush=True)
                return
            if event.type.endswith(":showing") and role != "notification":
                return
            print(f"{role}: {source.get_name() or ''}", flush=True)
        except GLib.Error as error:
            print(f"unreadable ({event.type}): {error.message}", flush=True)

    listener = Atspi.EventListener.new(heard)
    listener.register("object:state-changed:focused")
    listener.register("object:state-changed:showing")
    listener.register("object:state-changed:expanded")
    if windows:
        listener.register("window:activate")
        listener.register("window:deactivate")
        # The program tells of a changed name only to those listening for it; a window shown
        # again under a new title would otherwise be named by its last one.
        listener.register("object:property-change:accessible-name")
    print("listening", flush=True)
    Atspi.event_main()


sys.exit(main())
