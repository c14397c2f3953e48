#include "tests/TestEnvironment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX
 #include <X11/Xlib.h>
#endif

namespace
{
    /** A virtual display without a window manager lacks the atoms a window
        manager would make, and the framework names some of them when it puts
        a window on the screen (the pointer tests do). Made here, before the
        framework reads them, as a window manager would have made them. The
        connection stays open: a server whose last client leaves starts
        afresh, without them. */
    void makeWindowManagerAtoms()
    {
       #if JUCE_LINUX
        static auto* display = XOpenDisplay (nullptr);

        if (display != nullptr)
        {
            for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                                      "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
                                      "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                                      "_NET_WM_ALLOWED_ACTIONS", "_MOTIF_WM_HINTS", "_NET_FRAME_EXTENTS", "_NET_WORKAREA" })
                XInternAtom (display, name, False);

            XSync (display, False);
        }
       #endif
    }
}

// The editor tests build real windows' components on the message thread.
int main (int argc, char** argv)
{
    return lumo::test::runAllTests (argc, argv, "lumoverb-editor-test-data", makeWindowManagerAtoms);
}
