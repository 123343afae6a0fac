/*
 * The key store's secret as an item of the desktop's Secret Service
 * (org.freedesktop.secrets: GNOME Keyring, KWallet, KeePassXC), through
 * libsecret, for desktop/linux/SecretService.
 *
 * Every call opens the service anew and lets it go again, so a service that
 * came back after a restart is found, and nothing keeps the process's
 * session-bus connection alive between calls: once a bus went away, the
 * next call connects afresh. That connection is told not to end the process
 * when its bus closes, GLib's default for it, which must never happen to the
 * application because a keyring or a session bus went away.
 *
 * Nothing here ever asks the user: a locked item or collection is reported
 * as locked, not unlocked through a prompt, since the application asks on
 * its main thread and a prompt would hold it.
 */
#include <jni.h>
#include <libsecret/secret.h>

#include <string.h>

/* The answers, as desktop/linux/SecretService names them. */
enum {
    SECRET_FOUND = 0,
    SECRET_NOT_FOUND = 1,
    SECRET_LOCKED = 2,
    SECRET_UNAVAILABLE = 3
};

/*
 * The item is found by its two attributes alone: GNOME Keyring does not match
 * the schema's name against the items of a locked collection, and a locked
 * item must be told from a missing one.
 */
static const SecretSchema KEY_STORE_SCHEMA = {
    .name = "com.vek.qortravel.KeyStore",
    .flags = SECRET_SCHEMA_DONT_MATCH_NAME,
    .attributes = {
        {"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"data-directory", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {NULL, 0},
    },
};

/*
 * Whether the session bus can be found without starting one: its address in
 * the environment, or the usual socket of the user's runtime directory. GLib
 * would otherwise try to launch a bus for an X display.
 */
static gboolean session_bus_known(void) {
    const gchar *address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return TRUE;
    const gchar *runtime = g_getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return FALSE;
    gchar *socket = g_build_filename(runtime, "bus", NULL);
    gboolean found = g_file_test(socket, G_FILE_TEST_EXISTS);
    g_free(socket);
    return found;
}

/* The Secret Service with its transfer session open; NULL when none answers. */
static SecretService *open_service(void) {
    if (!session_bus_known()) return NULL;
    GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, NULL);
    if (!bus) return NULL;
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    SecretService *service = secret_service_open_sync(SECRET_TYPE_SERVICE, NULL, SECRET_SERVICE_OPEN_SESSION, NULL, NULL);
    g_object_unref(bus);  /* the service holds its own reference while it lives */
    return service;
}

/* A NUL-terminated copy of UTF-8 bytes from Java; NULL when they are not UTF-8. */
static gchar *utf8_copy(JNIEnv *env, jbyteArray bytes) {
    if (!bytes) return NULL;
    jsize length = (*env)->GetArrayLength(env, bytes);
    gchar *text = g_malloc0((gsize)length + 1);
    (*env)->GetByteArrayRegion(env, bytes, 0, length, (jbyte *)text);
    if ((*env)->ExceptionCheck(env) || !g_utf8_validate(text, length, NULL) || strlen(text) != (size_t)length) {
        g_free(text);
        return NULL;
    }
    return text;
}

static GHashTable *key_store_attributes(JNIEnv *env, jbyteArray application, jbyteArray directory) {
    gchar *app = utf8_copy(env, application);
    gchar *dir = utf8_copy(env, directory);
    GHashTable *attributes = NULL;
    if (app && dir) {
        attributes = secret_attributes_build(&KEY_STORE_SCHEMA, "application", app, "data-directory", dir, NULL);
    }
    g_free(app);
    g_free(dir);
    return attributes;
}

/* The first unlocked item's secret into secret[0]; locked when only locked items match. */
static jint read_items(JNIEnv *env, GList *items, jobjectArray secret) {
    jint status = SECRET_NOT_FOUND;
    for (GList *entry = items; entry && status != SECRET_FOUND; entry = entry->next) {
        SecretItem *item = entry->data;
        if (secret_item_get_locked(item)) {
            status = SECRET_LOCKED;
            continue;
        }
        SecretValue *value = secret_item_get_secret(item);
        if (!value) continue;
        gsize length = 0;
        const gchar *content = secret_value_get(value, &length);
        jbyteArray copy = (*env)->NewByteArray(env, (jsize)length);
        if (copy) {
            (*env)->SetByteArrayRegion(env, copy, 0, (jsize)length, (const jbyte *)content);
            (*env)->SetObjectArrayElement(env, secret, 0, copy);
            (*env)->DeleteLocalRef(env, copy);
            status = (*env)->ExceptionCheck(env) ? SECRET_UNAVAILABLE : SECRET_FOUND;
        }
        secret_value_unref(value);
    }
    return status;
}

JNIEXPORT jint JNICALL Java_com_vek_qortravel_desktop_linux_SecretService_nativeLookup(
    JNIEnv *env, jclass cls, jbyteArray application, jbyteArray directory, jobjectArray secret) {
    (void)cls;
    GHashTable *attributes = key_store_attributes(env, application, directory);
    if (!attributes) return SECRET_UNAVAILABLE;
    jint status = SECRET_UNAVAILABLE;
    SecretService *service = open_service();
    if (service) {
        GError *error = NULL;
        GList *items = secret_service_search_sync(service, &KEY_STORE_SCHEMA, attributes,
            SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS, NULL, &error);
        if (!error) status = read_items(env, items, secret);
        g_list_free_full(items, g_object_unref);
        g_clear_error(&error);
        g_object_unref(service);
    }
    g_hash_table_unref(attributes);
    return status;
}

/* The default collection's state, checked first, so that storing never runs into an unlock prompt. */
static jint default_collection_status(SecretService *service) {
    SecretCollection *collection = secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, NULL, NULL);
    if (!collection) return SECRET_NOT_FOUND;  /* nowhere to keep an item */
    jint status = secret_collection_get_locked(collection) ? SECRET_LOCKED : SECRET_FOUND;
    g_object_unref(collection);
    return status;
}

JNIEXPORT jint JNICALL Java_com_vek_qortravel_desktop_linux_SecretService_nativeStore(
    JNIEnv *env, jclass cls, jbyteArray application, jbyteArray directory, jbyteArray label, jbyteArray secret) {
    (void)cls;
    GHashTable *attributes = key_store_attributes(env, application, directory);
    gchar *text = utf8_copy(env, label);
    jsize length = secret ? (*env)->GetArrayLength(env, secret) : 0;
    jint status = SECRET_UNAVAILABLE;
    SecretService *service = attributes && text && secret ? open_service() : NULL;
    if (service) status = default_collection_status(service);
    if (status == SECRET_FOUND) {
        gchar *content = g_malloc((gsize)length + 1);
        (*env)->GetByteArrayRegion(env, secret, 0, length, (jbyte *)content);
        SecretValue *value = secret_value_new(content, length, "text/plain");
        memset(content, 0, (size_t)length);
        g_free(content);
        GError *error = NULL;
        if (!secret_service_store_sync(service, &KEY_STORE_SCHEMA, attributes, SECRET_COLLECTION_DEFAULT,
                                       text, value, NULL, &error)) {
            status = SECRET_UNAVAILABLE;
        }
        g_clear_error(&error);
        secret_value_unref(value);
    }
    if (service) g_object_unref(service);
    if (attributes) g_hash_table_unref(attributes);
    g_free(text);
    return status;
}
