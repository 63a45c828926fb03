// The display vocabulary of record kinds and places, and the record's own
// small members. English only: these are the vault's words, shared with the
// family's other apps, not sentences of this app.
#include "vault/VaultRecord.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <array>

namespace {

using Kind = VaultRecord::Kind;
using Field = VaultRecord::Field;

struct StarterField {
    std::string_view label;
    bool secret = false;
    std::string_view value = {};
};

struct KindRow {
    Kind kind;
    std::string_view raw, name, plural, symbol;
    std::vector<StarterField> starters;
};

const std::vector<KindRow>& kindTable() {
    static const std::vector<KindRow> rows = {
        {Kind::login, "login", "Password", "Passwords", "key.fill",
         {{"Website"}, {"Username"}, {"Password", true}}},
        {Kind::card, "card", "Bank card", "Bank cards", "creditcard.fill",
         {{"Name on card"}, {"Card number", true}, {"Expires"}, {"Security code", true}, {"PIN", true}}},
        {Kind::bank, "bank", "Bank account", "Bank accounts", "building.columns.fill",
         {{"Bank"}, {"Account name"}, {"Account number", true}, {"Sort code or routing"}, {"IBAN", true},
          {"Online banking PIN", true}}},
        {Kind::zoru, "zoru", "PIN or code", "PINs and codes", "circle.grid.3x3.fill", {{"For"}, {"Zoru", true}}},
        {Kind::secret, "secret", "API key", "API keys", "key.horizontal.fill",
         {{"Service"}, {"Name"}, {"Value", true}, {"Environment"}}},
        {Kind::identity, "identity", "ID document", "ID documents", "person.text.rectangle.fill",
         {{"Type", false, "Passport"}, {"Full name"}, {"Number", true}, {"Issued by"}, {"Expires"}}},
        {Kind::wifi, "wifi", "Wi-Fi network", "Wi-Fi", "wifi",
         {{"Network name"}, {"Password", true}, {"Security", false, "WPA2/WPA3"}}},
        {Kind::ssh, "ssh", "SSH key", "SSH keys", "terminal.fill",
         {{"Host"}, {"Public key"}, {"Private key", true}, {"Passphrase", true}}},
        {Kind::crypto, "crypto", "Crypto wallet", "Crypto wallets", "bitcoinsign.circle.fill",
         {{"Wallet"}, {"Address"}, {"Recovery phrase", true}, {"PIN", true}}},
        {Kind::licence, "licence", "Software licence", "Software licences", "checkmark.seal.fill",
         {{"App"}, {"Licensed to"}, {"Licence key", true}, {"Bought from"}}},
        {Kind::recovery, "recovery", "Recovery codes", "Recovery codes", "lifepreserver.fill",
         {{"For"}, {"Codes", true}}},
        {Kind::note, "note", "Secure note", "Secure notes", "note.text", {}},
        {Kind::file, "file", "File", "Files", "doc.fill", {}},
        {Kind::appData, "appData", "App data", "App data", "app.badge", {}},
    };
    return rows;
}

const KindRow& rowOf(Kind kind) { return kindTable()[static_cast<std::size_t>(kind)]; }

struct PlaceRow {
    VaultRecord::Place place;
    std::string_view raw, name, symbol;
};

constexpr std::array<PlaceRow, 2> placeTable = {{
    {VaultRecord::Place::home, "home", "Home", "house.fill"},
    {VaultRecord::Place::office, "office", "Office", "building.2.fill"},
}};

// NFC form, so that canonically equivalent texts compare equal. Text that ICU
// cannot normalise is compared as it stands.
std::string canonical(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    icu::UnicodeString normal = nfc->normalize(
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))), status);
    if (U_FAILURE(status)) return std::string(text);
    std::string out;
    normal.toUTF8String(out);
    return out;
}

}  // namespace

VaultRecord::VaultRecord(Kind kind, std::string title, std::optional<std::vector<Field>> fields, std::string notes,
                         std::optional<FileInfo> file)
    : kind(kind),
      title(std::move(title)),
      fields(fields ? std::move(*fields) : starterFields(kind)),
      notes(std::move(notes)),
      file(std::move(file)) {}

std::optional<std::string> VaultRecord::value(std::string_view label) const {
    const std::string wanted = canonical(label);
    for (const Field& field : fields) {
        if (field.label == label || canonical(field.label) == wanted) return field.value;
    }
    return std::nullopt;
}

std::string_view VaultRecord::rawValue(Kind kind) { return rowOf(kind).raw; }
std::string_view VaultRecord::name(Kind kind) { return rowOf(kind).name; }
std::string_view VaultRecord::plural(Kind kind) { return rowOf(kind).plural; }
std::string_view VaultRecord::symbol(Kind kind) { return rowOf(kind).symbol; }

std::optional<VaultRecord::Kind> VaultRecord::kindFromRaw(std::string_view raw) {
    for (const KindRow& row : kindTable()) {
        if (row.raw == raw) return row.kind;
    }
    return std::nullopt;
}

std::vector<Field> VaultRecord::starterFields(Kind kind) {
    std::vector<Field> fields;
    for (const StarterField& starter : rowOf(kind).starters) {
        fields.emplace_back(std::string(starter.label), std::string(starter.value), starter.secret);
    }
    return fields;
}

const std::vector<VaultRecord::Kind>& VaultRecord::allKinds() {
    static const std::vector<Kind> kinds = [] {
        std::vector<Kind> out;
        for (const KindRow& row : kindTable()) out.push_back(row.kind);
        return out;
    }();
    return kinds;
}

const std::vector<VaultRecord::Kind>& VaultRecord::visibleKinds() {
    static const std::vector<Kind> kinds = [] {
        std::vector<Kind> out;
        for (Kind kind : allKinds()) {
            if (kind != Kind::appData) out.push_back(kind);
        }
        return out;
    }();
    return kinds;
}

std::string_view VaultRecord::rawValue(Place place) { return placeTable[static_cast<std::size_t>(place)].raw; }
std::string_view VaultRecord::name(Place place) { return placeTable[static_cast<std::size_t>(place)].name; }
std::string_view VaultRecord::symbol(Place place) { return placeTable[static_cast<std::size_t>(place)].symbol; }

std::optional<VaultRecord::Place> VaultRecord::placeFromRaw(std::string_view raw) {
    for (const PlaceRow& row : placeTable) {
        if (row.raw == raw) return row.place;
    }
    return std::nullopt;
}
