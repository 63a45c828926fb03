/*
 * Keeps secrets under a service and account pair behind the SecretStore interface, either in the
 * desktop keyring through libsecret or in a map that lives as long as its store. The keyring store
 * opens the library on the first call that needs it, and a library that cannot be opened becomes
 * an error value rather than a crash. Each keyring load, save or remove checks the names, opens
 * the library, builds an attribute table, makes one blocking call and turns a GError into a
 * sentence. The functions at the end choose which kind of store the caller gets.
 */
#include "platform/SecretStore.h"

#include "platform/Text.h"
#include "platform/detail/Library.h"
#include "platform/detail/SecretStoreTesting.h"

#include <libsecret/secret.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace platform {

namespace {

// ---- Secret Service (libsecret) ---------------------------------------------

// libsecret is opened on first use instead of being linked: with the libraries
// it brings (gio, gobject, gcrypt and more) its loading was about a third of
// the start-up of every run of the command-line tools, which mostly read their
// connection from a file and never touch the keyring. The few glib calls the
// keyring needs come through the same handle (libsecret's own dependency), so
// no part of glib is linked either.
struct Libsecret {
    // The types come from the headers through decltype, which does not evaluate its operand, so
    // naming these functions creates no link dependency. The pointers start null and may be called
    // only after missing has been found empty.
    decltype(&secret_password_lookupv_binary_sync) lookup = nullptr;
    decltype(&secret_password_storev_binary_sync) store = nullptr;
    decltype(&secret_password_clearv_sync) clear = nullptr;
    decltype(&secret_value_new) valueNew = nullptr;
    decltype(&secret_value_get) valueGet = nullptr;
    decltype(&secret_value_unref) valueUnref = nullptr;
    decltype(&g_hash_table_new) tableNew = nullptr;
    decltype(&g_hash_table_insert) tableInsert = nullptr;
    decltype(&g_hash_table_unref) tableUnref = nullptr;
    decltype(&g_str_hash) strHash = nullptr;
    decltype(&g_str_equal) strEqual = nullptr;
    decltype(&g_error_free) errorFree = nullptr;
    std::string missing;  // why it could not be opened; empty when it was
};

constexpr const char* libsecretFile = "libsecret-1.so.0";

// Never returns null: a failed opening still gives an object, with the reason in missing. Callers
// can therefore dereference the result before they know whether the library is there.
std::shared_ptr<const Libsecret> openLibsecret(const char* fileName) {
    auto out = std::make_shared<Libsecret>();
    platform::detail::Library library(fileName);
    library.bind("secret_password_lookupv_binary_sync", out->lookup)
        .bind("secret_password_storev_binary_sync", out->store)
        .bind("secret_password_clearv_sync", out->clear)
        .bind("secret_value_new", out->valueNew)
        .bind("secret_value_get", out->valueGet)
        .bind("secret_value_unref", out->valueUnref)
        .bind("g_hash_table_new", out->tableNew)
        .bind("g_hash_table_insert", out->tableInsert)
        .bind("g_hash_table_unref", out->tableUnref)
        .bind("g_str_hash", out->strHash)
        .bind("g_str_equal", out->strEqual)
        .bind("g_error_free", out->errorFree);
    out->missing = library.missing();
    return out;
}

// The run's one libsecret, opened when a secret is first asked for.
std::shared_ptr<const Libsecret> libsecret() {
    // A static local is initialised once even when several threads arrive together, so stores made
    // by secretService() share this one table. A failed opening is kept too, and is not tried
    // again during the run.
    static const std::shared_ptr<const Libsecret> loaded = openLibsecret(libsecretFile);
    return loaded;
}

// The schema name and both attributes take part in matching, since SECRET_SCHEMA_NONE does not
// turn off the name check. Changing any of them would leave secrets already saved out of reach.
// The entry with the null name ends the attribute list.
const SecretSchema* genericPasswordSchema() {
    static const SecretSchema schema = {
        "com.ostrel.GenericPassword",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// The names reach libsecret as C strings, which end at the first zero byte. Without this check an
// account of "a", zero, "b" would be stored as plain "a" and share that account's secret.
bool isAttributeText(const std::string& text) {
    return text::isValidUTF8(text) && text.find('\0') == std::string::npos;
}

// Attribute tables for the libsecret calls; freed with the object.
class Attributes {
public:
    // The table is made without destroy functions and borrows the c_str() pointers, so both
    // strings must outlive this object and stay unchanged. The library must have opened, because
    // the constructor already calls through its pointers.
    Attributes(const Libsecret& library, const std::string& service, const std::string& account)
        : library_(library), table_(library.tableNew(library.strHash, library.strEqual)) {
        library_.tableInsert(table_, const_cast<char*>("service"), const_cast<char*>(service.c_str()));
        library_.tableInsert(table_, const_cast<char*>("account"), const_cast<char*>(account.c_str()));
    }
    ~Attributes() { library_.tableUnref(table_); }
    // A copy would release the same table twice.
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
    GHashTable* get() const { return table_; }

private:
    const Libsecret& library_;
    GHashTable* table_;
};

// The message names what failed, never the secret.
Error keyringError(const Libsecret& library, const char* doing, GError* error) {
    std::string detail = error && error->message ? error->message : "unknown reason";
    if (error) library.errorFree(error);
    return fail(std::string("The keyring could not ") + doing + " the secret: " + detail + ".");
}

std::string cannotOpenSentence(const Libsecret& library) {
    return "The secret store could not be opened: " + library.missing + ".";
}

Error notTextError() {
    return fail("The keyring cannot hold a secret whose service or account is not valid UTF-8 text.");
}

class SecretServiceStore final : public SecretStore {
public:
    // `library` is opened only when a secret is first asked for.
    explicit SecretServiceStore(std::function<std::shared_ptr<const Libsecret>()> library)
        : open_(std::move(library)) {}

    std::optional<std::string> cannotOpen() override {
        const Libsecret& library = opened();
        if (library.missing.empty()) return std::nullopt;
        return cannotOpenSentence(library);
    }

    // There are three outcomes: an error, an empty optional when nothing is stored under the pair,
    // or the secret. The names are checked before the library is opened, so a bad name is reported
    // as such even where libsecret is absent.
    Result<std::optional<std::string>> load(const std::string& service, const std::string& account) override {
        if (!isAttributeText(service) || !isAttributeText(account)) return notTextError();
        const Libsecret& library = opened();
        if (!library.missing.empty()) return fail(cannotOpenSentence(library));
        Attributes attributes(library, service, account);
        GError* error = nullptr;
        SecretValue* value = library.lookup(genericPasswordSchema(), attributes.get(), nullptr, &error);
        if (error) return keyringError(library, "read", error);
        if (!value) return std::optional<std::string>();
        gsize length = 0;
        const gchar* bytes = library.valueGet(value, &length);
        // The bytes belong to value, so they are copied before it is released. Using the reported
        // length keeps zero bytes inside a secret.
        std::string text(bytes, length);
        library.valueUnref(value);
        return std::optional<std::string>(std::move(text));
    }

    Status save(const std::string& service, const std::string& account, const std::string& secret) override {
        if (!isAttributeText(service) || !isAttributeText(account)) return notTextError();
        const Libsecret& library = opened();
        if (!library.missing.empty()) return fail(cannotOpenSentence(library));
        Attributes attributes(library, service, account);
        // The label is for people looking through their keyring and plays no part in lookups:
        // service "mail" with account "ann" shows as "mail (ann)".
        std::string label = service + " (" + account + ")";
        // The length is passed explicitly because a negative one would make libsecret stop at the
        // first zero byte.
        SecretValue* value = library.valueNew(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
        GError* error = nullptr;
        // Saving under a pair that is already stored replaces the old secret. The null cancellable
        // means the call cannot be interrupted and blocks until the keyring answers.
        gboolean stored = library.store(genericPasswordSchema(), attributes.get(), SECRET_COLLECTION_DEFAULT,
                                        label.c_str(), value, nullptr, &error);
        library.valueUnref(value);
        if (!stored) return keyringError(library, "save", error);
        return {};
    }

    Status remove(const std::string& service, const std::string& account) override {
        if (!isAttributeText(service) || !isAttributeText(account)) return notTextError();
        const Libsecret& library = opened();
        if (!library.missing.empty()) return fail(cannotOpenSentence(library));
        Attributes attributes(library, service, account);
        GError* error = nullptr;
        // False without an error means there was nothing to remove: success.
        library.clear(genericPasswordSchema(), attributes.get(), nullptr, &error);
        if (error) return keyringError(library, "remove", error);
        return {};
    }

private:
    const Libsecret& opened() {
        // Threads that arrive during the first opening wait for it, and later calls reuse its
        // result, failed or not. If open_ throws, the flag stays unset and the next call tries
        // again.
        std::call_once(once_, [this] { library_ = open_(); });
        return *library_;
    }

    std::function<std::shared_ptr<const Libsecret>()> open_;
    std::once_flag once_;
    std::shared_ptr<const Libsecret> library_;
};

// ---- Memory -----------------------------------------------------------------

class MemoryStore final : public SecretStore {
public:
    Result<std::optional<std::string>> load(const std::string& service, const std::string& account) override {
        std::lock_guard lock(mutex_);
        // The key is a pair rather than a joined string, so "a" with "bc" and "ab" with "c" stay
        // separate entries.
        auto found = secrets_.find({service, account});
        if (found == secrets_.end()) return std::optional<std::string>();
        // The secret is copied while the lock is held, so a later save or remove cannot change
        // what the caller received.
        return std::optional<std::string>(found->second);
    }

    Status save(const std::string& service, const std::string& account, const std::string& secret) override {
        std::lock_guard lock(mutex_);
        secrets_[{service, account}] = secret;
        return {};
    }

    Status remove(const std::string& service, const std::string& account) override {
        std::lock_guard lock(mutex_);
        // Erasing an absent key does nothing, so removing an unknown secret succeeds, as it does
        // in the keyring store.
        secrets_.erase({service, account});
        return {};
    }

private:
    std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::string> secrets_;
};

}  // namespace

std::unique_ptr<SecretStore> SecretStore::secretService() { return std::make_unique<SecretServiceStore>(libsecret); }

// The lambda owns a copy of the file name because the opening happens later, when the caller's
// pointer may be gone. Each store made here opens the library for itself instead of sharing the
// run's one.
std::unique_ptr<SecretStore> detail::secretServiceFrom(const char* libraryFile) {
    return std::make_unique<SecretServiceStore>([file = std::string(libraryFile)] { return openLibsecret(file.c_str()); });
}
std::unique_ptr<SecretStore> SecretStore::memory() { return std::make_unique<MemoryStore>(); }

}  // namespace platform
