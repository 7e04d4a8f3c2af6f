// orvik-x11-close: asks the top-level window with the given name to close, the way a window
// manager's close button does (a WM_DELETE_WINDOW client message). Tests run the updater under a
// bare X server without a window manager, where nothing else would send it.
//
// Usage: orvik-x11-close <window name>
//        orvik-x11-close --prepare
// Toolkits look the window-manager atoms (WM_PROTOCOLS, WM_DELETE_WINDOW) up only if they already
// exist, and a bare X server has none until some client creates them; it also forgets them when
// its last client leaves. --prepare creates them, prints "ready" and then stays connected (keeping
// them) until it is terminated; start it before the program whose window is to be closed.
// Exit status: 0 when the message was sent, 1 when no such window exists, 2 on other errors.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <memory>
#include <string>

#include <unistd.h>

namespace
{
using DisplayHandle = std::unique_ptr<Display, int (*) (Display*)>;

// True when a title property of the window (_NET_WM_NAME, or WM_NAME, which toolkits may also
// store as UTF-8) equals name.
bool propertyEquals (Display* display, Window window, const char* property, const char* name)
{
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* value = nullptr;

    if (XGetWindowProperty (display, window, XInternAtom (display, property, False), 0, 1024, False, AnyPropertyType,
                            &actualType, &actualFormat, &count, &remaining, &value)
            != Success
        || value == nullptr)
        return false;

    const bool matches = actualFormat == 8 && std::string (reinterpret_cast<const char*> (value), count) == name;
    XFree (value);
    return matches;
}

bool hasName (Display* display, Window window, const char* name)
{
    return propertyEquals (display, window, "_NET_WM_NAME", name) || propertyEquals (display, window, "WM_NAME", name);
}

// Depth-first search of the window tree for a window with this title.
Window findByName (Display* display, Window window, const char* name)
{
    if (hasName (display, window, name))
        return window;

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
        std::fprintf (stderr, "usage: %s <window name> | --prepare\n", argv[0]);
        return 2;
    }

    DisplayHandle display (XOpenDisplay (nullptr), XCloseDisplay);

    if (display == nullptr)
    {
        std::fprintf (stderr, "cannot open the X display\n");
        return 2;
    }

    const Atom protocols = XInternAtom (display.get(), "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom (display.get(), "WM_DELETE_WINDOW", False);

    if (std::string (argv[1]) == "--prepare")
    {
        XSync (display.get(), False);
        std::printf ("ready\n");
        std::fflush (stdout);
        ::pause();
        return 0;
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
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long> (deleteWindow);
    event.xclient.data.l[1] = CurrentTime;

    if (XSendEvent (display.get(), window, False, NoEventMask, &event) == 0)
    {
        std::fprintf (stderr, "cannot send the close request\n");
        return 2;
    }

    XSync (display.get(), False);
    return 0;
}
