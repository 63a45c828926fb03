#pragma once
// The plain value sealed inside every vault item, and its JSON form. This is
// the one definition of that JSON: the app's vault space, settings sync and
// any other writer or reader of records follow it, and records written by
// other programs of the family must read back here unchanged.
//
// JSON rules: keys are exactly the field names; an unset optional is left out
// (never null) and a missing or null optional reads as unset; a required key
// missing, null or of the wrong type rejects the whole record; unknown keys
// are ignored and not kept; dates are numbers of seconds since 2001; binary
// data is standard Base64 with padding.
//
// The display texts here (kind and place names, the provenance line) are
// English only: they are the vault's own vocabulary, not the app's sentences.

#include "platform/Result.h"
#include "vault/VaultDate.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where a record was saved from (a browser and a site).
struct VaultSavedFrom {
    std::string app;   // the application's name, such as a web browser
    std::string site;
    VaultDate at;

    VaultSavedFrom(std::string app, std::string site, VaultDate at = VaultDate::now());

    // The platform's date formatter styles; noStyle leaves the date out.
    enum class DateStyle { noStyle, shortStyle, mediumStyle, longStyle, fullStyle };

    // The application's short name ("Chrome" for the Chrome family, "Brave",
    // "Edge"); any other name unchanged (exact, case-sensitive).
    std::string appName() const;
    // "Saved from <appName> · <site> · <date>", the date without a time, in
    // the user's locale (LC_ALL, LC_TIME, LANG) and time zone.
    std::string line(DateStyle dateStyle = DateStyle::mediumStyle) const;
    // The same in the given ICU locale ("en_US", "de_DE").
    std::string line(DateStyle dateStyle, std::string_view localeId) const;

    bool operator==(const VaultSavedFrom&) const = default;
};

struct VaultRecord {
    // Declaration order is the order of allKinds(); the raw texts are stored.
    enum class Kind {
        login, card, bank, zoru, secret, identity, wifi, ssh, crypto, licence, recovery, note, file, appData
    };
    enum class Place { home, office };

    // One labelled value; `secret` marks a confidential value (a password, a PIN).
    struct Field {
        std::string label;
        std::string value;
        bool secret = false;

        Field(std::string label, std::string value, bool secret = false)
            : label(std::move(label)), value(std::move(value)), secret(secret) {}
        bool operator==(const Field&) const = default;
    };

    // The stored file of a file record: its name with extension, its plain size.
    struct FileInfo {
        std::string name;
        std::int64_t size = 0;
        bool operator==(const FileInfo&) const = default;
    };

    // One earlier value and when it was replaced.
    struct Past {
        std::string value;
        VaultDate changed;
        bool operator==(const Past&) const = default;
    };

    // Where a trashed item came from.
    struct TrashInfo {
        std::string originalName;
        std::optional<std::string> originalFolder;
        VaultDate trashedAt;
        bool isFolder = false;
        std::string sha256;
        bool operator==(const TrashInfo&) const = default;
    };

    struct StatementUse {
        std::string bank;
        bool operator==(const StatementUse&) const = default;
    };

    // One settings-sync document: its name, the writing device, when, whether
    // it was removed, and the packed document.
    struct SyncPayload {
        std::string doc;
        std::string device;
        VaultDate stamp;
        bool deleted = false;
        std::vector<std::uint8_t> body;
        bool operator==(const SyncPayload&) const = default;
    };

    Kind kind;
    std::string title;
    std::vector<Field> fields;
    std::string notes;
    std::optional<FileInfo> file;
    std::optional<std::vector<Past>> history;
    std::optional<Place> place;
    std::optional<std::string> template_;  // JSON "template" (a C++ keyword)
    std::optional<std::string> project;
    std::optional<bool> favourite;
    std::optional<bool> family;
    std::optional<bool> travelSafe;
    std::optional<TrashInfo> trash;
    std::optional<VaultSavedFrom> savedFrom;
    std::optional<StatementUse> statements;
    std::optional<SyncPayload> sync;

    // Without `fields` the record starts with the kind's starter fields; an
    // empty list passed in stays empty. Every other optional starts unset.
    VaultRecord(Kind kind, std::string title, std::optional<std::vector<Field>> fields,
                std::string notes = {}, std::optional<FileInfo> file = std::nullopt);

    // The value of the first field with exactly this label (canonically
    // equivalent Unicode texts count as equal); none when no field has it.
    std::optional<std::string> value(std::string_view label) const;

    // The record's JSON: compact text, and the object itself. Never fails
    // (bytes that are not UTF-8 are written as U+FFFD).
    std::string encoded() const;
    nlohmann::json toJSON() const;
    // The whole record or an error: there is no partial record.
    static platform::Result<VaultRecord> decode(std::string_view jsonText);
    static platform::Result<VaultRecord> fromJSON(const nlohmann::json& json);

    bool operator==(const VaultRecord&) const = default;

    // ---- Kinds -------------------------------------------------------------
    static std::string_view rawValue(Kind kind);
    static std::optional<Kind> kindFromRaw(std::string_view raw);  // exact text only
    static std::string_view name(Kind kind);
    static std::string_view plural(Kind kind);
    static std::string_view symbol(Kind kind);  // the icon's symbol name
    static std::vector<Field> starterFields(Kind kind);
    static const std::vector<Kind>& allKinds();
    static const std::vector<Kind>& visibleKinds();  // offered for new records: all but appData

    // ---- Places ------------------------------------------------------------
    static std::string_view rawValue(Place place);
    static std::optional<Place> placeFromRaw(std::string_view raw);
    static std::string_view name(Place place);
    static std::string_view symbol(Place place);
};

// The error code of a record that does not decode.
inline constexpr int vaultRecordUnreadableCode = -11100;
