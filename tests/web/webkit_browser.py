#!/usr/bin/python3
"""A bare WebKitGTK browser for WebKitWebDriver to drive in the page's tests.

    webkit_browser.py --automation [--dark]

Each window is a web view and nothing else: no header bar, which holds the
MiniBrowser's windows at 447 pixels wide at least, so that the view can be as
narrow as a phone held upright. With --dark it asks pages for the dark
scheme, as a desktop's dark theme does. The data of every page lives in
memory and ends with the browser.
"""

import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import Gtk, WebKit2  # noqa: E402


def main(arguments):
    if "--automation" not in arguments:
        print("webkit_browser.py: only WebKitWebDriver starts this browser, with --automation",
              file=sys.stderr)
        return 2
    if "--dark" in arguments:
        Gtk.Settings.get_default().set_property("gtk-application-prefer-dark-theme", True)
    context = WebKit2.WebContext.new_ephemeral()
    context.set_automation_allowed(True)

    def create_view(_session):
        view = WebKit2.WebView(web_context=context, is_controlled_by_automation=True)
        window = Gtk.Window()
        window.set_default_size(657, 443)
        window.add(view)
        view.connect("close", lambda _view: window.destroy())
        window.show_all()
        return view

    def started(_context, session):
        info = WebKit2.ApplicationInfo()
        info.set_name("zanporu-webkit")
        info.set_version(1, 0, 0)
        session.set_application_info(info)
        session.connect("create-web-view", create_view)

    context.connect("automation-started", started)
    Gtk.main()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
