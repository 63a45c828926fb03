#pragma once
// The app's connection to the user's vault. The app never sees the vault
// password: it asks the vault app for a grant through a URL handshake. The
// grant (space, service address, bearer token, space key) comes back sealed to
// a one-time key only this process holds, must echo a one-time nonce, and is
// kept in the secret store; every launch reconnects from it until it is
// forgotten or the service refuses it (401).
//
// The token and the space key are secrets: they live only in the secret store
// and in memory, and nothing here prints, logs or puts them into an error.
//
// Handshake and settings run on the GUI thread; the space operations block
// on the service and may run on a worker ("Move to Vault"), so the state is
// guarded by a mutex that is never held while the service is asked. Opening a
// URL is the caller's job.

#include "platform/Result.h"
#include "platform/SecretStore.h"
#include "vault/VaultSpace.h"
#include "vault/VaultUsage.h"
#include "vault/crypto/Keys.h"
#include "vault/crypto/VaultError.h"

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Where the grant is kept, one per app name. Failures are silent by design: a
// grant that cannot be kept only costs a new handshake at the next launch.
class GrantStore {
public:
    virtual ~GrantStore() = default;
    virtual std::optional<std::string> load(const std::string& app) = 0;
    virtual void save(const std::string& grant, const std::string& app) = 0;
    virtual void remove(const std::string& app) = 0;
};

// The product's store: one secret per app (account = app name) under one
// service name, in the desktop's secret service.
class SecretGrantStore : public GrantStore {
public:
    static constexpr std::string_view defaultService = "com.ostrel.vault.connection";

    explicit SecretGrantStore(std::shared_ptr<platform::SecretStore> secrets,
                              std::string service = std::string(defaultService));

    const std::string& service() const { return service_; }

    std::optional<std::string> load(const std::string& app) override;
    void save(const std::string& grant, const std::string& app) override;
    void remove(const std::string& app) override;

private:
    std::shared_ptr<platform::SecretStore> secrets_;
    std::string service_;
};

// Tests only: the same operations on a map.
class MemoryGrantStore : public GrantStore {
public:
    std::map<std::string, std::string> saved;

    std::optional<std::string> load(const std::string& app) override;
    void save(const std::string& grant, const std::string& app) override;
    void remove(const std::string& app) override;
};

// The connect request as the vault app reads it from the connect link.
struct VaultConnectRequest {
    std::string app;
    std::string replyScheme;
    VaultCrypto::X25519PublicKey publicKey;
    std::string nonce;

    // The family's app names a request may carry ("zoru" is this app, "git"
    // the command-line tools).
    static const std::vector<std::string>& appNames();

    // "ostrel-vault://connect?app=…&reply=…&key=…&nonce=…", in that order.
    std::string link() const;
    // Reads a link back from its raw text; nothing unless every part is sound.
    static std::optional<VaultConnectRequest> fromLink(std::string_view link);
};

class VaultDestination {
public:
    static constexpr std::string_view vaultScheme = "ostrel-vault";
    static constexpr std::string_view replyHost = "vault";

    // Loads the kept grant for `app`; an acceptable one connects at once. A
    // kept grant that is not acceptable stays in the store, unconnected.
    VaultDestination(std::string app, std::string replyScheme, std::shared_ptr<GrantStore> store);
    // The product's destination: app "zoru", reply scheme "ostrel-code", its
    // grant kept in `secrets` (the app's secret service).
    static std::unique_ptr<VaultDestination> makeForApp(std::shared_ptr<platform::SecretStore> secrets);

    const std::string& app() const { return app_; }

    bool isConnected() const { return connectedSpace() != nullptr; }
    // Shared with settings sync; a VaultSpace holds only constants.
    std::shared_ptr<const VaultSpace> connectedSpace() const;
    // The vault account's e-mail address, read from the kept grant each time.
    std::optional<std::string> email() const;

    // Starts a new handshake (any older open request can no longer be
    // answered) and returns the link to open.
    std::string connectLink();
    // connectLink() handed to `open` (the app passes its desktop URL opener).
    void connect(const std::function<void(const std::string& url)>& open);

    // Takes a reply URL in its raw text. True when the app is now connected by
    // it; on false nothing changed and the open request stays open.
    bool handle(std::string_view url);

    // Builds the space a grant names: space `app`, the grant's key, and a
    // service client for the grant's server with `app` as "from" and the
    // grant's token. A grant that is not JSON is damaged(); every other miss
    // is notConnected().
    static platform::Result<std::shared_ptr<const VaultSpace>> space(std::string_view grant,
                                                                     const std::string& app);

    // Removes the kept grant and drops the connection; an open handshake stays.
    void forget();

    // The connected space's operations, each under the rules of perform().
    // They block on the service like the space's own; call them where the
    // caller may wait. A stop ends a transfer as the space's own do.
    platform::Result<VaultEntry> save(const std::string& file, const std::optional<std::string>& title,
                                      const std::string& notes, const VaultSpace::Progress& progress = {},
                                      std::stop_token stop = {});
    platform::Result<std::string> restore(const VaultEntry& entry, const std::string& folder,
                                          const VaultSpace::Progress& progress = {}, std::stop_token stop = {});
    platform::Status trash(const VaultEntry& entry);
    platform::Status untrash(const VaultEntry& entry);
    // The space's entries without the vault's trash.
    platform::Result<std::vector<VaultEntry>> list();
    platform::Result<VaultUsage> usage();

    // Runs one operation of the connected space: without a connection
    // notConnected(); a 401 from the service (it no longer takes the grant)
    // forgets the grant and is passed on; every other failure is passed on and
    // keeps the connection. A 401 earned by a space that a newer grant has
    // replaced meanwhile leaves the newer grant alone.
    template <class T>
    platform::Result<T> perform(const std::function<platform::Result<T>(const VaultSpace&)>& operation) {
        auto space = connectedSpace();
        if (!space) return VaultError::notConnected().error();
        platform::Result<T> result = operation(*space);
        if (!result.ok()) endOn401(result.error(), space);
        return result;
    }

private:
    struct Pending {
        VaultCrypto::X25519PrivateKey key;
        std::string nonce;
    };

    std::optional<std::string> openReply(std::string_view url) const;
    void endOn401(const platform::Error& error, const std::shared_ptr<const VaultSpace>& space);

    mutable std::mutex mutex_;
    std::string app_;
    std::string replyScheme_;
    std::shared_ptr<GrantStore> store_;
    std::optional<Pending> pending_;
    std::shared_ptr<const VaultSpace> connected_;
};
