/*
 * Stores, finds and removes secrets through libsecret's asynchronous calls. Each request allocates
 * a Call that owns its bytes and callback and travels through libsecret as the user data pointer.
 * A list takes two steps, gotServiceForList and then searched; add and remove take one, ending in
 * stored or cleared. All of them end in finish, which answers if the store still exists and frees
 * the Call. While requests are in flight, a timer turns GLib's main context if Qt's event loop
 * does not.
 */
#include "accounts/keyring/LibsecretStore.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDateTime>

// GLib names a struct member `signals`, which Qt defines as a macro.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

namespace corvantis {

namespace {

const SecretSchema* itemSchema()
{
    // Static, so the pointer given to libsecret stays valid while calls are in flight.
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "app.corvantis.Secret";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"key", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[2] = {"stamp", SECRET_SCHEMA_ATTRIBUTE_STRING};
        // The entry with a null name ends the attribute list.
        s.attributes[3] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

// One call in flight: what to answer and whether the store still exists to answer it.
template <typename Callback>
struct Call {
    // May dangle: use it only after `life` is found unexpired, as finish does.
    LibsecretStore* store;
    std::weak_ptr<int> life;
    Callback done;
    // These bytes must live as long as the call, because the table made by attributes() points
    // into them.
    QByteArray service;
    QByteArray key;
    QByteArray stamp;
    QByteArray data;
    QByteArray label;
    // A reference owned by the Call, set only on the list path once the connection succeeds.
    SecretService* secretService = nullptr;

    ~Call()
    {
        if (secretService)
            g_object_unref(secretService);
    }
};

// No bus, or nobody on it answering for secrets: the desktop has no keyring running.
bool noService(const GError* error)
{
    // Errors of these two domains count as no service whatever their code. D-Bus errors are told
    // apart by code, so a refused access, for example, stays `failed`.
    if (error->domain == G_IO_ERROR || error->domain == G_SPAWN_ERROR)
        return true;
    return error->domain == G_DBUS_ERROR
        && (error->code == G_DBUS_ERROR_SERVICE_UNKNOWN || error->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER
            || error->code == G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND || error->code == G_DBUS_ERROR_SPAWN_EXEC_FAILED
            || error->code == G_DBUS_ERROR_NO_SERVER || error->code == G_DBUS_ERROR_DISCONNECTED);
}

// Takes ownership of `error` and frees it, so the caller must not use it afterwards. While
// connecting, any error means `unavailable`; later, noService decides.
SecretStatus statusOf(GError* error, bool connecting)
{
    if (!error)
        return SecretStatus::success();
    SecretStatus s;
    s.code = connecting || noService(error) ? SecretStatus::Code::unavailable : SecretStatus::Code::failed;
    s.error = QString::fromUtf8(error->message);
    g_error_free(error);
    return s;
}

// The table copies nothing: its names are literals and its values point into the caller's byte
// arrays. Attributes left out are not part of the match.
GHashTable* attributes(const QByteArray& service, const QByteArray* key = nullptr, const QByteArray* stamp = nullptr)
{
    GHashTable* t = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(t, const_cast<char*>("service"), const_cast<char*>(service.constData()));
    if (key)
        g_hash_table_insert(t, const_cast<char*>("key"), const_cast<char*>(key->constData()));
    if (stamp)
        g_hash_table_insert(t, const_cast<char*>("stamp"), const_cast<char*>(stamp->constData()));
    return t;
}

using ListCall = Call<SecretStore::ListDone>;
using DoneCall = Call<SecretStore::Done>;

// Ends a call: `call` is deleted here, so a callback must not touch it afterwards. If the store
// was destroyed meanwhile, `done` is never run.
template <typename C, typename... Args>
void finish(C* call, Args&&... args)
{
    const bool alive = !call->life.expired();
    if (alive) {
        // The count drops before the answer runs, because the answer may start another call or
        // destroy the store.
        call->store->callEnded();
        call->done(std::forward<Args>(args)...);
    }
    delete call;
}

void searched(GObject* source, GAsyncResult* result, gpointer data)
{
    auto* call = static_cast<ListCall*>(data);
    GError* error = nullptr;
    GList* found = secret_service_search_finish(SECRET_SERVICE(source), result, &error);
    const SecretStatus status = statusOf(error, false);
    QList<SecretItem> items;
    bool locked = false;
    for (GList* l = found; l; l = l->next) {
        // The leading `::` picks libsecret's item type; the plain SecretItem below is this
        // namespace's struct.
        auto* item = static_cast<::SecretItem*>(l->data);
        GHashTable* attrs = secret_item_get_attributes(item);
        SecretItem out;
        // An item without these attributes is not skipped: a null lookup gives an empty key and a
        // stamp of 0.
        out.key = QString::fromUtf8(static_cast<const char*>(g_hash_table_lookup(attrs, "key")));
        out.stamp = QByteArray(static_cast<const char*>(g_hash_table_lookup(attrs, "stamp"))).toLongLong();
        g_hash_table_unref(attrs);
        SecretValue* value = secret_item_get_secret(item);
        // The search asked to unlock items and load their secrets, so a missing value is taken as
        // an item that stayed locked.
        if (!value) {
            locked = true;
            continue;
        }
        gsize length = 0;
        const gchar* bytes = secret_value_get(value, &length);
        // The length is passed on because the data may contain zero bytes.
        out.data = QByteArray(bytes, static_cast<qsizetype>(length));
        secret_value_unref(value);
        items.append(out);
    }
    g_list_free_full(found, g_object_unref);
    // One locked item fails the whole list, so a caller cannot take a partial list for the full
    // one: with two readable items and one locked, the answer is `failed` with no items.
    if (status.ok() && locked) {
        finish(call, SecretStatus{SecretStatus::Code::failed, QStringLiteral("the keyring is locked")}, QList<SecretItem>());
        return;
    }
    finish(call, status, status.ok() ? items : QList<SecretItem>());
}

// Connecting is a step of its own so that a failure here is reported as `unavailable` rather than
// `failed`.
void gotServiceForList(GObject*, GAsyncResult* result, gpointer data)
{
    auto* call = static_cast<ListCall*>(data);
    GError* error = nullptr;
    call->secretService = secret_service_get_finish(result, &error);
    if (!call->secretService) {
        finish(call, statusOf(error, true), QList<SecretItem>());
        return;
    }
    // Only the service name is given, so items match whatever their key and stamp;
    // SECRET_SEARCH_ALL asks for all matches instead of the first.
    GHashTable* attrs = attributes(call->service);
    secret_service_search(call->secretService, itemSchema(), attrs,
                          static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS),
                          nullptr, searched, call);
    g_hash_table_unref(attrs);
}

void stored(GObject*, GAsyncResult* result, gpointer data)
{
    auto* call = static_cast<DoneCall*>(data);
    GError* error = nullptr;
    secret_password_store_finish(result, &error);
    finish(call, statusOf(error, false));
}

void cleared(GObject*, GAsyncResult* result, gpointer data)
{
    auto* call = static_cast<DoneCall*>(data);
    GError* error = nullptr;
    // FALSE without an error only means there was nothing to remove.
    secret_password_clear_finish(result, &error);
    finish(call, statusOf(error, false));
}

} // namespace

LibsecretStore::LibsecretStore(QObject* parent) : QObject(parent)
{
    const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    // The class names of Qt's GLib-based dispatchers contain "Glib". Such a dispatcher already
    // turns the default context, so the pump stays off.
    m_glibLoop = dispatcher && QByteArray(dispatcher->metaObject()->className()).contains("Glib");
    m_pump.setInterval(15);
    connect(&m_pump, &QTimer::timeout, this, [] {
        // FALSE makes each round non-blocking: it dispatches what is ready, and the loop ends as
        // soon as nothing is.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    });
}

LibsecretStore::~LibsecretStore() = default;

void LibsecretStore::callStarted()
{
    // Only the first call in flight starts the pump; later ones share it until callEnded brings
    // the count back to 0.
    if (++m_inFlight == 1 && !m_glibLoop)
        m_pump.start();
}

void LibsecretStore::callEnded()
{
    if (--m_inFlight == 0)
        m_pump.stop();
}

void LibsecretStore::list(const QString& service, ListDone done)
{
    // Freed by finish, which runs from the last callback of the request.
    auto* call = new ListCall{this, m_life, std::move(done), service.toUtf8(), {}, {}, {}, {}};
    callStarted();
    secret_service_get(SECRET_SERVICE_NONE, nullptr, gotServiceForList, call);
}

void LibsecretStore::add(const QString& service, const SecretItem& item, const QString& label, Done done)
{
    auto* call = new DoneCall{this, m_life, std::move(done), service.toUtf8(), item.key.toUtf8(),
                              QByteArray::number(item.stamp), item.data, label.toUtf8()};
    callStarted();
    // libsecret updates an item whose attributes all match, so key and stamp are included: a write
    // with a new key lands beside the older items.
    GHashTable* attrs = attributes(call->service, &call->key, &call->stamp);
    SecretValue* value = secret_value_new(call->data.constData(), call->data.size(), "application/octet-stream");
    secret_password_storev_binary(itemSchema(), attrs, SECRET_COLLECTION_DEFAULT, call->label.constData(), value,
                                  nullptr, stored, call);
    secret_value_unref(value);
    g_hash_table_unref(attrs);
}

void LibsecretStore::remove(const QString& service, const QString& key, Done done)
{
    auto* call = new DoneCall{this, m_life, std::move(done), service.toUtf8(), key.toUtf8(), {}, {}, {}};
    callStarted();
    // The stamp is left out, so the item is found by its key whatever stamp it was written with.
    GHashTable* attrs = attributes(call->service, &call->key);
    secret_password_clearv(itemSchema(), attrs, nullptr, cleared, call);
    g_hash_table_unref(attrs);
}

} // namespace corvantis
