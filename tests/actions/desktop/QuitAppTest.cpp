// Quitting an application when its lamp goes off: the window manager (openbox here) is asked to
// close the windows whose WM_CLASS matches the desktop entry, and passes the request on to them.
#include "actions/Actions.h"
#include "platform/x11/WindowCloser.h"

#include "TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Blocks until the X server has answered. The 0 is only_if_exists, so a name that no client has
// used yet gets a new atom; XCB_ATOM_NONE comes back when there is no reply at all, for example on
// a broken connection.
xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // The caller owns every xcb reply and releases it with free, which accepts null as well.
    std::free(reply);
    return a;
}

// A top-level window that speaks WM_DELETE_WINDOW, on a connection of its own.
class TestWindow {
public:
    // WM_CLASS and WM_PROTOCOLS are set before the window is mapped, because a window manager
    // reads them when it takes the window on. Mapped first, the window could be managed without a
    // class to match.
    TestWindow(const std::string& instance, const std::string& className)
    {
        c = xcb_connect(nullptr, nullptr);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        root = screen->root;
        window = xcb_generate_id(c);
        const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 0, 0, 120, 80, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK,
                          &events);
        // WM_CLASS is two null-terminated strings in a row, instance and then class. The nulls are
        // appended as characters, so size() counts them: "tool" and "ExampleTool" give 4 + 1 + 11
        // + 1 = 17 bytes, where a C string length would stop at 4.
        const std::string wmClass = instance + '\0' + className + '\0';
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            uint32_t(wmClass.size()), wmClass.data());
        protocols = atom(c, "WM_PROTOCOLS");
        deleteWindow = atom(c, "WM_DELETE_WINDOW");
        // Listing WM_DELETE_WINDOW here tells the window manager to ask by message when the window
        // is to be closed, instead of cutting the client's connection.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, protocols, XCB_ATOM_ATOM, 32, 1,
                            &deleteWindow);
        xcb_map_window(c, window);
        // Requests wait in a client-side buffer; the flush sends the map request without needing a
        // later call that waits for a reply.
        xcb_flush(c);
    }
    // The server destroys a client's windows when its connection ends, so no window stays behind
    // for the next test.
    ~TestWindow() { xcb_disconnect(c); }

    // The window manager lists it among its clients and has given it WM_STATE, its last step
    // in taking a window on.
    bool managed()
    {
        const xcb_atom_t clientList = atom(c, "_NET_CLIENT_LIST");
        const xcb_atom_t wmState = atom(c, "WM_STATE");
        // Both properties are fetched anew on each try, since the window manager sets them in its
        // own time after the map request.
        return TestSupport::waitUntil([&] {
            xcb_get_property_reply_t* reply = xcb_get_property_reply(
                c, xcb_get_property(c, 0, root, clientList, XCB_ATOM_WINDOW, 0, 1024), nullptr);
            bool found = false;
            // A property that does not exist comes back with format 0, so the list is read only
            // once it holds 32-bit values.
            if (reply && reply->format == 32) {
                const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
                // The length is in bytes and a window id takes four: 12 bytes are 3 ids. The 1024
                // in the request counts 32-bit units, so up to 1024 ids are fetched.
                const int n = xcb_get_property_value_length(reply) / 4;
                for (int i = 0; i < n; ++i)
                    found = found || ids[i] == window;
            }
            std::free(reply);
            xcb_get_property_reply_t* state = xcb_get_property_reply(
                c, xcb_get_property(c, 0, window, wmState, wmState, 0, 2), nullptr);
            found = found && state && xcb_get_property_value_length(state) > 0;
            std::free(state);
            return found;
        });
    }

    // WM_DELETE_WINDOW messages received within `ms`.
    int closeRequests(int ms)
    {
        // The loop runs for the whole time even after a first message, so repeated requests are
        // counted too. Messages that were already waiting count as well, and each is taken off the
        // queue, so a later call sees only newer ones.
        int n = 0;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
                // The top bit marks events sent by another client, as a window manager's messages
                // are. Without the mask they would not compare equal to XCB_CLIENT_MESSAGE.
                if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                    // WM_PROTOCOLS messages share one type, and the first data word says which
                    // protocol is meant, so the type alone would not show a close request.
                    if (message->type == protocols && message->data.data32[0] == deleteWindow)
                        ++n;
                }
                std::free(event);
            }
            QThread::msleep(10);
        }
        return n;
    }

private:
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_window_t window = 0;
    xcb_atom_t protocols = 0;
    xcb_atom_t deleteWindow = 0;
};

// The file name matters to the caller, because it gives the desktop file id. The extra lines go at
// the end and so belong to the [Desktop Entry] group. The file is closed, and with that written
// out, when the function returns.
QString writeEntry(const QString& fileName, const QByteArray& extra)
{
    const QString path = TestSupport::tempDir("applications") + "/" + fileName;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("[Desktop Entry]\nType=Application\nName=Test app\nExec=true\n" + extra);
    return path;
}

LampAction openApp(const QString& entry, bool quitOnOff)
{
    LampAction act;
    act.kind = ActionKind::openApp;
    act.a = entry;
    act.quitOnOff = quitOnOff;
    return act;
}

// A skip in SetUp keeps the test body from running, so no window is opened without the desktop.
class QuitApp : public testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("GLOWHOOK_DESKTOP"))
            GTEST_SKIP() << "needs scripts/with-desktop";
    }
};

TEST_F(QuitApp, SwitchingOffClosesTheWindowsOfTheEntrysWindowClass)
{
    const QString entry = writeEntry("org.example.Tool.desktop", "StartupWMClass=ExampleTool\n");
    TestWindow app("tool", "ExampleTool");
    // A window that is not yet managed could be missed by the request, and the test would then
    // fail for the wrong reason.
    ASSERT_TRUE(app.managed());
    TestWindow other("other", "Other");
    TestWindow sameLetters("exampletool", "exampletool");
    ASSERT_TRUE(other.managed() && sameLetters.managed());

    Actions::perform(openApp(entry, true), false, "handle");
    // The window counts requests but never closes itself, so a second request would show up as 2.
    // The shorter waits for the other windows also count whatever reached them during this second.
    EXPECT_EQ(app.closeRequests(1000), 1);
    EXPECT_EQ(other.closeRequests(200), 0);
    // StartupWMClass is matched exactly.
    EXPECT_EQ(sameLetters.closeRequests(200), 0);
}

TEST_F(QuitApp, WithoutStartupWMClassTheDesktopFileIdNamesTheWindows)
{
    // No StartupWMClass is written, so the id org.example.Notes is what remains to match. The
    // window's instance equals it, while its class differs from it in upper and lower case.
    const QString entry = writeEntry("org.example.Notes.desktop", {});
    TestWindow app("org.example.Notes", "Org.example.notes");
    ASSERT_TRUE(app.managed());
    Actions::perform(openApp(entry, true), false, "gourdlet");
    EXPECT_EQ(app.closeRequests(1000), 1);
    // Switching on opens; it never closes.
    Actions::perform(openApp(entry, true), true, "gourdlet");
    // The request from switching off was already taken from the queue, so this counts only what
    // came after it.
    EXPECT_EQ(app.closeRequests(300), 0);
}

TEST_F(QuitApp, NothingIsClosedUnlessAskedTo)
{
    const QString entry = writeEntry("org.example.Keep.desktop", "StartupWMClass=KeepMe\n");
    TestWindow app("keep", "KeepMe");
    ASSERT_TRUE(app.managed());
    Actions::perform(openApp(entry, false), false, "bulb");
    // With quitting asked for but no entry given, there is no application to name, and again
    // nothing may be closed.
    Actions::perform(openApp({}, true), false, "bulb");
    EXPECT_EQ(app.closeRequests(500), 0);
    // An empty class name closes nothing and returns 0, although the KeepMe window is still open.
    EXPECT_EQ(WindowCloser::closeWindows("", WindowCloser::Match::exact), 0);
}

} // namespace
