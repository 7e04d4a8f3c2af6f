// orvik-x11-close: asks the top-level window with the given name to close, the way a window
// manager's close button does (a WM_DELETE_WINDOW client message). Tests run the updater under a
// bare X server without a window manager, where nothing else would send it.
//
// Usage: orvik-x11-close <window name>
// Exit status: 0 when the message was sent, 1 when no such window exists, 2 on other errors.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
using DisplayHandle = std::unique_ptr<Display, int (*) (Display*)>;

// Depth-first search of the window tree for a window whose WM_NAME equals name.
Window findByName (Display* display, Window window, const char* name)
{
    char* windowName = nullptr;

    if (XFetchName (display, window, &windowName) != 0 && windowName != nullptr)
    {
        const bool matches = std::strcmp (windowName, name) == 0;
        XFree (windowName);

        if (matches)
            return window;
    }

    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return 0;

    Window found = 0;

    for (unsigned int i = 0; i < count && found == 0; ++i)
        found = findByName (display, children[i], name);

    if (children != nullptr)
        XFree (children);

    return found;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <window name>\n", argv[0]);
        return 2;
    }

    DisplayHandle display (XOpenDisplay (nullptr), XCloseDisplay);

    if (display == nullptr)
    {
        std::fprintf (stderr, "cannot open the X display\n");
        return 2;
    }

    const Window window = findByName (display.get(), DefaultRootWindow (display.get()), argv[1]);

    if (window == 0)
    {
        std::fprintf (stderr, "no window named \"%s\"\n", argv[1]);
        return 1;
    }

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display.get(), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long> (XInternAtom (display.get(), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;

    if (XSendEvent (display.get(), window, False, NoEventMask, &event) == 0)
    {
        std::fprintf (stderr, "cannot send the close request\n");
        return 2;
    }

    XSync (display.get(), False);
    return 0;
}
