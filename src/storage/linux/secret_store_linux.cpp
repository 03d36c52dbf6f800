// Saved passwords on Linux: items of the Secret Service's default collection, labelled
// "Velmora Secure ({ref})" with the attributes application=velmora and ref={ref}.
//
// Every call is asynchronous on a main context of our own and carries a cancellable: a missing bus
// or service fails at once, and a service that does not answer is given up after KEYRING_DEADLINE,
// so the window never waits long for a hung daemon. Only the unlock prompt, which the user answers,
// may take longer; once it is answered the deadline is counted afresh for the calls that follow.

// libsecret's prompt-path call is in the part of its API marked as subject to change.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "common/utf8.h"
#include "storage/activity_log.h"
#include "storage/secret_store.h"
#include "storage/secrets.h"

namespace velmora {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Every item carries this as its application attribute, so a search on it alone finds all of this
// program's items, which forget relies on.
constexpr const char* APPLICATION = "velmora";
constexpr const char* COLLECTION_INTERFACE = "org.freedesktop.Secret.Collection";

// Owns one GLib reference.
template <class T>
struct GObjectRef {
    T* ptr = nullptr;
    GObjectRef() = default;
    explicit GObjectRef(T* p) : ptr(p) {}
    GObjectRef(const GObjectRef&) = delete;
    GObjectRef& operator=(const GObjectRef&) = delete;
    // Swapping hands the old pointer to `other`, whose destructor releases it. Assigning {}
    // therefore drops the current reference, as the store's destructor does.
    GObjectRef& operator=(GObjectRef&& other) noexcept {
        std::swap(ptr, other.ptr);
        return *this;
    }
    ~GObjectRef() {
        if (ptr) {
            g_object_unref(ptr);
        }
    }
    T* get() const { return ptr; }
};

// The outcome of one asynchronous call. Shared with the callback, so a callback that arrives after
// we stopped waiting still writes into valid memory.
struct Pending {
    // Set by on_finished; call waits in its loop until this is non-null.
    GAsyncResult* result = nullptr;
    ~Pending() {
        if (result) {
            g_object_unref(result);
        }
    }
};

// `data` is the heap shared_ptr made in call. Deleting it drops the callback's share, so Pending
// lives until both the callback has run and call has returned. The result gets its own reference
// because GIO owns the one passed in only for the callback's duration.
void on_finished(GObject*, GAsyncResult* result, gpointer data) {
    auto* pending = static_cast<std::shared_ptr<Pending>*>(data);
    (*pending)->result = G_ASYNC_RESULT(g_object_ref(result));
    delete pending;
}

// Sets the flag call watches; returning G_SOURCE_REMOVE makes each timer fire only once.
gboolean on_timer(gpointer data) {
    *static_cast<bool*>(data) = true;
    return G_SOURCE_REMOVE;
}

struct KeyringError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Takes ownership of the GError and frees it; a null error yields "unknown error".
std::string take_error(GError* error) {
    std::string text = error && error->message ? error->message : "unknown error";
    if (error) {
        g_error_free(error);
    }
    return text;
}

struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using HashTablePtr = std::unique_ptr<GHashTable, HashTableUnref>;

// A secret's bytes, released (and wiped by libsecret) when the owner goes, also when a call throws.
struct SecretValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using SecretValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;

HashTablePtr attributes(const std::optional<std::string>& ref) {
    // The table frees both keys and values with g_free, so every inserted string must be a
    // g_strdup copy.
    HashTablePtr table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    g_hash_table_insert(table.get(), g_strdup("application"), g_strdup(APPLICATION));
    if (ref) {
        g_hash_table_insert(table.get(), g_strdup("ref"), g_strdup(ref->c_str()));
    }
    return table;
}

struct ItemList {
    GList* items = nullptr;
    ItemList() = default;
    ItemList(const ItemList&) = delete;
    ItemList& operator=(const ItemList&) = delete;
    ItemList(ItemList&& other) noexcept : items(other.items) { other.items = nullptr; }
    // Unrefs every item and then frees the list; a null list, as left in a moved-from ItemList,
    // does nothing.
    ~ItemList() { g_list_free_full(items, g_object_unref); }
};

class KeyringStore : public SecretStore {
  public:
    // The context stays thread-default for the store's lifetime, so callbacks of calls started
    // here are dispatched only while call iterates it. deadline_ is one budget shared by all calls
    // from construction on, not a new limit per call.
    KeyringStore() : context_(g_main_context_new()), deadline_(SteadyClock::now() + KEYRING_DEADLINE) {
        g_main_context_push_thread_default(context_);
    }
    ~KeyringStore() override {
        // Released in reverse order of creation while the context still exists.
        collection_ = {};
        service_ = {};
        bus_ = {};
        // Finishes what closing the proxies queued on our context.
        while (g_main_context_iteration(context_, FALSE)) {
        }
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }

    // Deletes every item already stored for `ref` (SECRET_SEARCH_ALL, not only the first), so one
    // ref maps to one item, then creates the new one. The stored value is "keyring:" plus the ref;
    // an empty result means nothing was stored and the store is now unavailable.
    std::string protect(const std::string& text, const std::string& ref) override {
        if (!open()) {
            return {};
        }
        try {
            delete_items(search(ref, SECRET_SEARCH_ALL));
            HashTablePtr attrs = attributes(ref);
            std::string label = "Velmora Secure (" + ref + ")";
            SecretValuePtr value(
                secret_value_new(text.data(), static_cast<gssize>(text.size()), "text/plain"));
            GObjectRef<GAsyncResult> done = call(
                [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
                    secret_item_create(collection_.get(), nullptr, attrs.get(), label.c_str(), value.get(),
                                       SECRET_ITEM_CREATE_NONE, c, cb, data);
                },
                deadline_);
            GError* error = nullptr;
            GObjectRef<SecretItem> item(secret_item_create_finish(done.get(), &error));
            if (!item.get()) {
                throw KeyringError(take_error(error));
            }
            return "keyring:" + ref;
        } catch (const KeyringError& error) {
            unavailable(error.what());
            return {};
        }
    }

    std::string unprotect(const std::string& value) override {
        const std::string prefix = "keyring:";
        // rfind(prefix, 0) is a starts-with test: "keyring:mail.smtp" looks up ref "mail.smtp",
        // and any other value gives "".
        if (value.rfind(prefix, 0) != 0 || !open()) {
            return {};
        }
        ItemList found =
            search(value.substr(prefix.size()), SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS);
        if (!found.items) {
            return {};
        }
        SecretValuePtr secret(secret_item_get_secret(SECRET_ITEM(found.items->data)));
        if (!secret) {
            return {};
        }
        gsize length = 0;
        const gchar* bytes = secret_value_get(secret.get(), &length);
        std::string text(bytes, length);
        if (!is_utf8(text)) {
            // Bytes that are not UTF-8 raise SecretDecodeError, which is distinct from a missing
            // item, which gives "".
            throw SecretDecodeError("the keyring item is not UTF-8 text");
        }
        return text;
    }

    // Deletes every item of this application whose ref starts with `section` followed by a dot:
    // for "mail", "mail.password" matches, but "mailer.x" and "mail" do not.
    void forget(const std::string& section) override {
        if (!open()) {
            return;
        }
        try {
            ItemList all = search(std::nullopt, SECRET_SEARCH_ALL);
            ItemList doomed;
            const std::string prefix = section + ".";
            for (GList* it = all.items; it; it = it->next) {
                HashTablePtr attrs(secret_item_get_attributes(SECRET_ITEM(it->data)));
                auto* ref = static_cast<const char*>(g_hash_table_lookup(attrs.get(), "ref"));
                if (ref && std::string(ref).rfind(prefix, 0) == 0) {
                    // Each chosen item takes its own reference because `all` unrefs its items when
                    // it goes out of scope.
                    doomed.items = g_list_prepend(doomed.items, g_object_ref(it->data));
                }
            }
            delete_items(std::move(doomed));
        } catch (const KeyringError& error) {
            unavailable(error.what());
        }
    }

    // Opening is lazy, so this is where a first connection may happen.
    bool takes_legacy_secrets() override { return open(); }

  private:
    // closed means not yet tried. unavailable is final: open() never retries, so every later call
    // returns empty for the rest of the store's life.
    enum class State { closed, open, unavailable };

    // Runs one asynchronous call on our context until it finishes or `limit` passes; then it is
    // cancelled, and after a short grace given up.
    template <class Start>
    GObjectRef<GAsyncResult> call(Start start, SteadyClock::time_point limit) {
        auto pending = std::make_shared<Pending>();
        GObjectRef<GCancellable> cancellable(g_cancellable_new());
        start(cancellable.get(), on_finished, new std::shared_ptr<Pending>(pending));
        bool expired = false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - SteadyClock::now()).count();
        // A limit already past gives a zero timeout that fires on the next iteration. For example,
        // left = -200 becomes 0, and the call is cancelled at once.
        GSource* timer = g_timeout_source_new(static_cast<guint>(std::max<long long>(left, 0)));
        g_source_set_callback(timer, on_timer, &expired, nullptr);
        g_source_attach(timer, context_);
        bool cancelled = false;
        SteadyClock::time_point give_up{};
        // Each pass blocks until a source fires, either the call's completion or a timer. The
        // first expiry cancels the call and starts a fresh 500 ms timer so the loop wakes again to
        // check give_up.
        while (!pending->result) {
            if (expired && !cancelled) {
                g_cancellable_cancel(cancellable.get());
                cancelled = true;
                give_up = SteadyClock::now() + std::chrono::milliseconds(500);
                g_source_destroy(timer);
                g_source_unref(timer);
                timer = g_timeout_source_new(500);
                g_source_set_callback(timer, on_timer, &expired, nullptr);
                g_source_attach(timer, context_);
            }
            // A cancelled call normally finishes with an error. One that has not finished within
            // 500 ms is abandoned, and its Pending stays alive through the callback's own
            // shared_ptr.
            if (cancelled && SteadyClock::now() >= give_up) {
                break;
            }
            g_main_context_iteration(context_, TRUE);
        }
        g_source_destroy(timer);
        g_source_unref(timer);
        if (cancelled) {
            // Only the prompt call passes a limit other than deadline_, so comparing the two picks
            // the message.
            throw KeyringError(limit == deadline_
                                   ? "the Secret Service did not answer within " +
                                         std::to_string(KEYRING_DEADLINE.count() / 1000) + " seconds"
                                   : "the unlock prompt was not answered in time");
        }
        // Adds a reference for the caller; Pending's destructor drops its own.
        return GObjectRef<GAsyncResult>(G_ASYNC_RESULT(g_object_ref(pending->result)));
    }

    void unavailable(const std::string& reason) {
        state_ = State::unavailable;
        log_warning("System keyring unavailable: " + reason);
    }

    bool open() {
        if (state_ == State::closed) {
            try {
                connect();
                state_ = State::open;
            } catch (const KeyringError& error) {
                unavailable(error.what());
            }
        }
        return state_ == State::open;
    }

    void connect() {
        GError* error = nullptr;
        GObjectRef<GAsyncResult> got = call([](GCancellable* c, GAsyncReadyCallback cb,
                                               gpointer data) { g_bus_get(G_BUS_TYPE_SESSION, c, cb, data); },
                                            deadline_);
        // Move assignment releases any connection held before.
        bus_ = GObjectRef<GDBusConnection>(g_bus_get_finish(got.get(), &error));
        if (!bus_.get()) {
            throw KeyringError(take_error(error));
        }
        // The session bus going away must not end the program.
        g_dbus_connection_set_exit_on_close(bus_.get(), FALSE);

        got = call(
            [](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
                // SECRET_SERVICE_OPEN_SESSION opens the session that secrets are transferred
                // through when they are created or loaded.
                secret_service_open(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, c, cb, data);
            },
            deadline_);
        service_ = GObjectRef<SecretService>(secret_service_open_finish(got.get(), &error));
        if (!service_.get()) {
            throw KeyringError(take_error(error));
        }

        got = call(
            [this](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
                secret_collection_for_alias(service_.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE,
                                            c, cb, data);
            },
            deadline_);
        collection_ = GObjectRef<SecretCollection>(secret_collection_for_alias_finish(got.get(), &error));
        if (!collection_.get()) {
            // A finished call with neither a collection nor an error means no collection has the
            // default alias.
            throw KeyringError(error ? take_error(error) : "the keyring has no default collection");
        }
        // A locked collection is unlocked now, because searches and item creation below need it
        // open.
        if (secret_collection_get_locked(collection_.get()) && !unlock()) {
            throw KeyringError("the default collection is locked");
        }
    }

    // Asks the service to unlock the default collection; the desktop may show its prompt, which is
    // the one wait allowed past the deadline.
    bool unlock() {
        // The collection's D-Bus object path identifies it both in Unlock's argument and in its
        // reply.
        const char* path = g_dbus_proxy_get_object_path(G_DBUS_PROXY(collection_.get()));
        const char* paths[] = {path, nullptr};
        GObjectRef<GAsyncResult> got = call(
            [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
                // "^ao" turns the null-terminated C array into an array of object paths. The
                // timeout of -1 uses the proxy's default, while the cancellable enforces
                // deadline_.
                g_dbus_proxy_call(G_DBUS_PROXY(service_.get()), "Unlock", g_variant_new("(^ao)", paths),
                                  G_DBUS_CALL_FLAGS_NONE, -1, c, cb, data);
            },
            deadline_);
        GError* error = nullptr;
        GVariant* reply = g_dbus_proxy_call_finish(G_DBUS_PROXY(service_.get()), got.get(), &error);
        if (!reply) {
            throw KeyringError(take_error(error));
        }
        GVariant* unlocked = nullptr;
        const char* prompt = nullptr;
        // "&o" borrows the prompt string from `reply`, so it is copied into prompt_path before
        // reply is unreferenced.
        g_variant_get(reply, "(@ao&o)", &unlocked, &prompt);
        bool done = lists_path(unlocked, path);
        std::string prompt_path = prompt;
        g_variant_unref(unlocked);
        g_variant_unref(reply);
        // A prompt path of "/" means no prompt is offered, so the immediate reply alone decides.
        if (done || prompt_path == "/") {
            return done;
        }
        got = call(
            [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
                secret_service_prompt_at_dbus_path(service_.get(), prompt_path.c_str(), G_VARIANT_TYPE("ao"),
                                                   c, cb, data);
            },
            SteadyClock::now() + KEYRING_PROMPT_LIMIT);
        GVariant* answer = secret_service_prompt_at_dbus_path_finish(service_.get(), got.get(), &error);
        // The user took the time they needed; the calls after the prompt get a deadline of their own.
        deadline_ = SteadyClock::now() + KEYRING_DEADLINE;
        if (!answer) {
            // A dismissed prompt gives no value and no error: the collection stays locked.
            if (error) {
                throw KeyringError(take_error(error));
            }
            return false;
        }
        // The answer is the array of unlocked paths; the collection counts as unlocked only when
        // its own path is among them.
        done = lists_path(answer, path);
        g_variant_unref(answer);
        return done;
    }

    static bool lists_path(GVariant* paths, const char* path) {
        GVariantIter iter;
        const char* each = nullptr;
        g_variant_iter_init(&iter, paths);
        // "&o" borrows each path from the variant, so none needs freeing.
        while (g_variant_iter_next(&iter, "&o", &each)) {
            if (g_strcmp0(each, path) == 0) {
                return true;
            }
        }
        return false;
    }

    // With a ref, the search matches both application and ref; with nullopt, it matches every item
    // of this application.
    ItemList search(const std::optional<std::string>& ref, int flags) {
        HashTablePtr attrs = attributes(ref);
        GObjectRef<GAsyncResult> got = call(
            [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
                secret_collection_search(collection_.get(), nullptr, attrs.get(),
                                         static_cast<SecretSearchFlags>(flags), c, cb, data);
            },
            deadline_);
        GError* error = nullptr;
        ItemList found;
        // A null list with no error means no match; only `error` signals failure.
        found.items = secret_collection_search_finish(collection_.get(), got.get(), &error);
        if (error) {
            throw KeyringError(take_error(error));
        }
        return found;
    }

    // Deletes one item at a time against the shared deadline_. The first failure throws and leaves
    // the remaining items in place, and taking the list by value releases it on return or throw.
    void delete_items(ItemList items) {
        for (GList* it = items.items; it; it = it->next) {
            auto* item = SECRET_ITEM(it->data);
            GObjectRef<GAsyncResult> got =
                call([item](GCancellable* c, GAsyncReadyCallback cb,
                            gpointer data) { secret_item_delete(item, c, cb, data); },
                     deadline_);
            GError* error = nullptr;
            if (!secret_item_delete_finish(item, got.get(), &error)) {
                throw KeyringError(take_error(error));
            }
        }
    }

    GMainContext* context_;
    SteadyClock::time_point deadline_;
    State state_ = State::closed;
    GObjectRef<GDBusConnection> bus_;
    GObjectRef<SecretService> service_;
    GObjectRef<SecretCollection> collection_;
};

}  // namespace

// Each store gets its own context and deadline; nothing connects until a method needs the keyring.
std::unique_ptr<SecretStore> open_secret_store() {
    return std::make_unique<KeyringStore>();
}

}  // namespace velmora
