/*
 * Grabs two Control+Alt keys on the X root window and turns their presses into callbacks. The
 * constructor opens an xcb connection of its own, finds the keycode of each physical key through
 * XKB, grabs it and watches the connection's socket with a notifier. readEvents() drains the
 * connection, matches presses to grabs by keycode and queues dispatch(), which calls the action.
 * Without a usable display m_x stays null, and that is what connected() reports.
 */
#include "platform/shell/GlobalHotKeys.h"

#include <QLoggingCategory>
#include <QPointer>

#include <xcb/xcb.h>
// The XKB header names a field "explicit", which C++ reserves.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <cstring>
#include <vector>

Q_LOGGING_CATEGORY(lcHotKeys, "corvantis.hotkeys")

namespace corvantis::platform {

namespace {

// Control and Alt; every grab is repeated with Caps Lock and Num Lock (Mod2) set, which X
// otherwise counts as different modifiers.
constexpr uint16_t hotKeyModifiers = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
// Together with Control and Alt the grabbed masks are 0x0c, 0x0e, 0x1c and 0x1e.
constexpr uint16_t lockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                     XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

struct KeySpec {
    GlobalHotKeys::Key key;
    const char* xkbName;   // the physical position: G is AC05, P is AD10
    xcb_keycode_t fallback; // the evdev keycode, when the server has no XKB names
};
constexpr KeySpec hotKeySpecs[] = {{GlobalHotKeys::Key::goAround, "AC05", 42},
                                   {GlobalHotKeys::Key::openApp, "AD10", 33}};

bool x11Session()
{
    // Under Wayland an X client only hears keys while it has the focus; the forwarded
    // command-line actions stand in there.
    return qgetenv("XDG_SESSION_TYPE") != "wayland";
}

} // namespace

// Owns the connection and the grabs made on it; destroying it releases both.
struct GlobalHotKeys::X11 {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    struct Grab {
        Key key;
        xcb_keycode_t keycode;
    };
    // Holds only keys for which all the variants were granted.
    std::vector<Grab> grabs;

    ~X11()
    {
        if (!connection)
            return;
        for (const Grab& g : grabs) {
            for (uint16_t variant : lockVariants)
                xcb_ungrab_key(connection, g.keycode, root, hotKeyModifiers | variant);
        }
        xcb_flush(connection);
        xcb_disconnect(connection);
    }

    // All four variants, or none: a key partly held elsewhere would fire only sometimes.
    bool grab(xcb_keycode_t keycode)
    {
        std::vector<uint16_t> taken;
        bool ok = true;
        for (uint16_t variant : lockVariants) {
            const auto cookie = xcb_grab_key_checked(connection, 1, root, hotKeyModifiers | variant, keycode,
                                                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            // Waits for the server's answer, so a refusal is known before the next variant is
            // tried.
            if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
                std::free(error);
                ok = false;
                break;
            }
            taken.push_back(variant);
        }
        if (!ok) {
            // If the third variant is refused, the first two are given back.
            for (uint16_t variant : taken)
                xcb_ungrab_key(connection, keycode, root, hotKeyModifiers | variant);
            xcb_flush(connection);
        }
        return ok;
    }
};

// Returns 0 when XKB or the name is not there; X keycodes start at 8, so 0 cannot be a real key.
int GlobalHotKeys::keycodeForName(void* opaque, const char* name)
{
    auto* c = static_cast<xcb_connection_t*>(opaque);
    // XKB has to be negotiated on a connection before its other requests are used.
    const auto use = xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, 1, 0), nullptr);
    const bool supported = use && use->supported;
    std::free(use);
    if (!supported)
        return 0;
    xcb_xkb_get_names_reply_t* reply = xcb_xkb_get_names_reply(
        c, xcb_xkb_get_names(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_NAME_DETAIL_KEY_NAMES), nullptr);
    if (!reply)
        return 0;
    xcb_xkb_get_names_value_list_t list;
    // Zeroed so that keyNames stays null when the reply carries no key names.
    std::memset(&list, 0, sizeof list);
    // The unpacked list points into the reply, so the reply is freed only after the search.
    xcb_xkb_get_names_value_list_unpack(xcb_xkb_get_names_value_list(reply), reply->nTypes,
                                        reply->indicators, reply->virtualMods, reply->groupNames,
                                        reply->nKeys, reply->nKeyAliases, reply->nRadioGroups,
                                        reply->which, &list);
    int keycode = 0;
    for (int i = 0; list.keyNames && i < reply->nKeys; ++i) {
        // Key names are four bytes and need not end in a null, so exactly four are compared.
        if (std::strncmp(list.keyNames[i].name, name, 4) == 0) {
            // Entry 0 belongs to firstKey: with firstKey 8, a match at index 34 is keycode 42.
            keycode = reply->firstKey + i;
            break;
        }
    }
    std::free(reply);
    return keycode;
}

GlobalHotKeys::GlobalHotKeys(std::function<void()> goAround, std::function<void()> openApp,
                             const QByteArray& display, QObject* parent)
    : QObject(parent), m_goAround(std::move(goAround)), m_openApp(std::move(openApp))
{
    const QByteArray name = display.isEmpty() ? qgetenv("DISPLAY") : display;
    // A display passed in by the caller skips the session check.
    if (name.isEmpty() || (display.isEmpty() && !x11Session()))
        return;
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(name.constData(), &screenNumber);
    // xcb reports a failed connection through an object in an error state, which must still be
    // disconnected.
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return;
    }
    m_x = std::make_unique<X11>();
    m_x->connection = c;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    m_x->root = it.data->root;
    for (const KeySpec& spec : hotKeySpecs) {
        const int named = keycodeForName(c, spec.xkbName);
        const xcb_keycode_t keycode = named > 0 ? xcb_keycode_t(named) : spec.fallback;
        // The keys stand alone: one refused does not stop the other from being grabbed.
        if (m_x->grab(keycode))
            m_x->grabs.push_back({spec.key, keycode});
        else
            qCDebug(lcHotKeys) << "a global key is held by another program; it is left alone";
    }
    xcb_flush(c);
    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &GlobalHotKeys::readEvents);
    // Replies read while grabbing may have queued events already.
    QMetaObject::invokeMethod(this, &GlobalHotKeys::readEvents, Qt::QueuedConnection);
}

GlobalHotKeys::~GlobalHotKeys()
{
    // The notifier goes first, since it watches a descriptor that closes with the connection.
    m_notifier.reset();
    m_x.reset();
}

bool GlobalHotKeys::connected() const
{
    return m_x != nullptr;
}

bool GlobalHotKeys::isRegistered(Key key) const
{
    if (!m_x)
        return false;
    for (const auto& g : m_x->grabs) {
        if (g.key == key)
            return true;
    }
    return false;
}

void GlobalHotKeys::readEvents()
{
    if (!m_x)
        return;
    // xcb may read several events from the socket at once, and the notifier would not fire again
    // for those already queued, so the queue is emptied here.
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_x->connection)) {
        // The top bit marks an event sent by another client: 0x82 and 0x02 are both a key press.
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
            const auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
            for (const auto& g : m_x->grabs) {
                if (g.keycode == press->detail) {
                    // The action runs later on the main thread, never inside event reading;
                    // a queued press still runs while this service exists.
                    QMetaObject::invokeMethod(this, [this, key = g.key] { dispatch(key); },
                                              Qt::QueuedConnection);
                }
            }
        }
        std::free(event);
    }
    // A broken connection can leave its socket readable, which would wake the notifier again and
    // again.
    if (xcb_connection_has_error(m_x->connection))
        m_notifier->setEnabled(false);
}

void GlobalHotKeys::dispatch(Key key)
{
    if (key == Key::goAround && m_goAround)
        m_goAround();
    else if (key == Key::openApp && m_openApp)
        m_openApp();
}

} // namespace corvantis::platform
