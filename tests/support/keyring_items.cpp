/*
 * Reads every Secret Service item whose application attribute is velmora from the session bus,
 * unlocking them and loading their secrets in one blocking search. Each item is copied into a
 * KeyringItem of plain strings, so no libsecret object outlives the call. Failing to reach the bus
 * or the service is reported as a non-fatal test failure and yields an empty list. items_for
 * filters that list by the ref attribute, so each of its calls makes a fresh search.
 */
#include "support/keyring_items.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>

namespace velmora::test {

std::vector<KeyringItem> velmora_items() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
        return {};
    }
    // Keeps the test process alive if the shared session bus connection closes; by default GDBus
    // exits the process when that happens.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    SecretService* service =
        secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (!service) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
        g_object_unref(bus);
        return {};
    }
    GHashTable* attrs = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attrs, const_cast<char*>("application"), const_cast<char*>("velmora"));
    // SECRET_SEARCH_ALL returns every match rather than only the first; UNLOCK and LOAD_SECRETS
    // let secret_item_get_secret below return the value without further calls.
    GList* found = secret_service_search_sync(
        service, nullptr, attrs,
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS),
        nullptr, &error);
    g_hash_table_unref(attrs);
    std::vector<KeyringItem> items;
    for (GList* it = found; it; it = it->next) {
        auto* item = SECRET_ITEM(it->data);
        KeyringItem entry;
        gchar* label = secret_item_get_label(item);
        entry.label = label;
        g_free(label);
        GHashTable* table = secret_item_get_attributes(item);
        GHashTableIter iter;
        gpointer key = nullptr;
        gpointer value = nullptr;
        g_hash_table_iter_init(&iter, table);
        while (g_hash_table_iter_next(&iter, &key, &value)) {
            // "xdg:" attributes are the keyring's own: gnome-keyring adds xdg:schema to an item
            // it has written to disk and read back, at a moment of its choosing.
            std::string name = static_cast<const char*>(key);
            if (name.rfind("xdg:", 0) != 0) {
                entry.attributes[name] = static_cast<const char*>(value);
            }
        }
        g_hash_table_unref(table);
        // An item without a loaded secret keeps an empty secret and an empty content type.
        if (SecretValue* secret = secret_item_get_secret(item)) {
            gsize length = 0;
            const gchar* bytes = secret_value_get(secret, &length);
            entry.secret.assign(bytes, length);
            entry.content_type = secret_value_get_content_type(secret);
            secret_value_unref(secret);
        }
        items.push_back(entry);
    }
    g_list_free_full(found, g_object_unref);
    g_object_unref(service);
    g_object_unref(bus);
    return items;
}

std::vector<KeyringItem> items_for(const std::string& ref) {
    std::vector<KeyringItem> out;
    for (const KeyringItem& item : velmora_items()) {
        // count is checked before at, because at throws for an item without a ref attribute.
        if (item.attributes.count("ref") && item.attributes.at("ref") == ref) {
            out.push_back(item);
        }
    }
    return out;
}

}  // namespace velmora::test
