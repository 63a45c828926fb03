#include "versions/store/Binary.h"

#include <bit>
#include <map>
#include <vector>

namespace StoreBinary {

namespace {

// ---- Writing ----------------------------------------------------------------

void number(std::string& out, std::uint64_t n) {
    for (; n >= 0x80; n >>= 7) out.push_back(static_cast<char>((n & 0x7F) | 0x80));
    out.push_back(static_cast<char>(n));
}

void fixed(std::string& out, std::uint64_t n) {
    for (int shift = 0; shift < 64; shift += 8) out.push_back(static_cast<char>(n >> shift));
}

void text(std::string& out, std::string_view value) {
    number(out, value.size());
    out.append(value);
}

void texts(std::string& out, const std::vector<std::string>& list) {
    number(out, list.size());
    for (const auto& value : list) text(out, value);
}

void textMap(std::string& out, const std::map<std::string, std::string>& map) {
    number(out, map.size());
    for (const auto& [key, value] : map) {
        text(out, key);
        text(out, value);
    }
}

void framedVersion(std::string& out, const Version& version);

void entry(std::string& out, const Entry& entry) {
    text(out, entry.path);
    out.push_back(static_cast<char>(entry.mode));
    fixed(out, static_cast<std::uint64_t>(entry.size));
    text(out, entry.id);
    texts(out, entry.chunks);
}

// A version's form goes behind its length, so that a reader can pass over it
// whole, or keep it to read later, without reading what is in it.
void version(std::string& out, const Version& version) {
    std::string form;
    framedVersion(form, version);
    number(out, form.size());
    out += form;
}

void framedVersion(std::string& out, const Version& version) {
    text(out, version.id);
    text(out, version.tree);
    texts(out, version.parents);
    text(out, version.author.name);
    text(out, version.author.email);
    fixed(out, std::bit_cast<std::uint64_t>(version.time));
    text(out, version.message);
    number(out, version.delta.changed.size());
    for (const auto& one : version.delta.changed) entry(out, one);
    texts(out, version.delta.removed);
    out.push_back(version.origin ? 1 : 0);
    if (version.origin) textMap(out, *version.origin);
}

// ---- Reading ----------------------------------------------------------------

// A cursor over the bytes that fails, once and for good, on the first read
// past their end or of a value out of range; every later read gives zeros.
class Reader {
public:
    explicit Reader(std::string_view bytes) : at_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    bool whole() const { return ok_ && at_ == end_; }
    bool good() const { return ok_; }

    std::uint64_t number() {
        std::uint64_t n = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (at_ == end_) return fail();
            const auto byte = static_cast<std::uint8_t>(*at_++);
            n |= std::uint64_t(byte & 0x7F) << shift;
            if (!(byte & 0x80)) return n;
        }
        return fail();
    }
    // A list of things whose forms take `least` bytes at least each: a count
    // the bytes left cannot hold fails before anything is reserved for it, so
    // damaged bytes never ask for more memory than a few times their size.
    template <class T, class ReadOne>
    std::vector<T> list(std::size_t least, ReadOne readOne) {
        std::vector<T> out;
        each(least, [&](std::uint64_t n) { out.reserve(static_cast<std::size_t>(n)); },
             [&](Reader& in) { out.push_back(readOne(in)); });
        return out;
    }
    // The same list, each thing handed on as it is read, after `count` is
    // told how many there are.
    template <class Count, class TakeOne>
    void each(std::size_t least, Count count, TakeOne takeOne) {
        const std::uint64_t n = number();
        if (n > left() / least) {
            fail();
            return;
        }
        count(n);
        for (std::uint64_t i = 0; i < n && ok_; ++i) takeOne(*this);
    }
    std::uint64_t fixed() {
        if (left() < 8) return fail();
        std::uint64_t n = 0;
        for (int shift = 0; shift < 64; shift += 8) n |= std::uint64_t(static_cast<std::uint8_t>(*at_++)) << shift;
        return n;
    }
    std::uint8_t byte(std::uint8_t below) {
        if (at_ == end_) return static_cast<std::uint8_t>(fail());
        const auto value = static_cast<std::uint8_t>(*at_++);
        return value < below ? value : static_cast<std::uint8_t>(fail());
    }
    std::string text() {
        const std::uint64_t size = number();
        if (size > left()) fail();
        std::string out(at_, static_cast<std::size_t>(ok_ ? size : 0));
        at_ += out.size();
        return out;
    }
    // The next `size` bytes as they are.
    std::string_view bytes(std::uint64_t size) {
        if (size > left()) fail();
        std::string_view out(at_, static_cast<std::size_t>(ok_ ? size : 0));
        at_ += out.size();
        return out;
    }
    std::vector<std::string> texts() {
        return list<std::string>(1, [](Reader& in) { return in.text(); });
    }
    // Each round reads two lengths at least, so a damaged count ends with the bytes.
    std::map<std::string, std::string> textMap() {
        std::map<std::string, std::string> out;
        for (std::uint64_t n = number(); n > 0 && ok_; --n) {
            std::string key = text();
            out.insert_or_assign(std::move(key), text());
        }
        return out;
    }

    std::uint64_t fail() {
        ok_ = false;
        at_ = end_;
        return 0;
    }
    std::size_t left() const { return static_cast<std::size_t>(end_ - at_); }

private:

    const char* at_;
    const char* end_;
    bool ok_ = true;
};

// The fewest bytes each form takes: a length byte per text and list, a
// flag byte per optional value, eight per fixed number.
constexpr std::size_t kLeastEntry = 1 + 1 + 8 + 1 + 1;
constexpr std::size_t kLeastVersion = 1 + 1 + 1 + 1 + 1 + 1 + 8 + 1 + 1 + 1 + 1;  // its length first
constexpr std::size_t kLeastPackRow = 1 + 3 * 8;

Entry entryFrom(Reader& in) {
    Entry out;
    out.path = in.text();
    out.mode = static_cast<Entry::Mode>(in.byte(3));
    out.size = static_cast<std::int64_t>(in.fixed());
    out.id = in.text();
    out.chunks = in.texts();
    return out;
}

Version versionInside(Reader& in);

// A version behind its length; the whole outer read fails when its form does
// not read to exactly that length.
Version versionFrom(Reader& in) {
    Reader inside(in.bytes(in.number()));
    Version out = versionInside(inside);
    if (!inside.whole()) in.fail();
    return out;
}

// The id of a version behind its length, and the length passed over.
Framed framedFrom(Reader& in) {
    const std::string_view form = in.bytes(in.number());
    Reader inside(form);
    Framed out{inside.bytes(inside.number()), form};
    if (!inside.good()) in.fail();
    return out;
}

Version versionInside(Reader& in) {
    Version out;
    out.id = in.text();
    out.tree = in.text();
    out.parents = in.texts();
    out.author.name = in.text();
    out.author.email = in.text();
    out.time = std::bit_cast<double>(in.fixed());
    out.message = in.text();
    out.delta.changed = in.list<Entry>(kLeastEntry, entryFrom);
    out.delta.removed = in.texts();
    if (in.byte(2)) out.origin = in.textMap();
    return out;
}

}  // namespace

void append(std::string& out, const ChangeMeta& meta) {
    text(out, meta.format);
    number(out, meta.versions.size());
    for (const auto& one : meta.versions) version(out, one);
    textMap(out, meta.names.branches);
    textMap(out, meta.names.tags);
    out.push_back(meta.names.head ? 1 : 0);
    if (meta.names.head) text(out, *meta.names.head);
    text(out, meta.chunking);
    number(out, meta.pack.size());
    for (const auto& row : meta.pack) {
        text(out, row.id);
        for (std::int64_t value : {row.offset, row.size, row.plain}) fixed(out, static_cast<std::uint64_t>(value));
    }
}

namespace {

std::vector<PackEntry> packFrom(Reader& in) {
    return in.list<PackEntry>(kLeastPackRow, [](Reader& in) {
        PackEntry row;
        row.id = in.text();
        row.offset = static_cast<std::int64_t>(in.fixed());
        row.size = static_cast<std::int64_t>(in.fixed());
        row.plain = static_cast<std::int64_t>(in.fixed());
        return row;
    });
}

// The description in `bytes`; its versions in `versions` when one is given.
std::optional<ChangeMeta> read(std::string_view bytes, std::map<std::string, Version>* versions,
                               std::vector<Framed>* framed = nullptr, std::string_view* packForm = nullptr) {
    Reader in(bytes);
    ChangeMeta out;
    out.format = in.text();
    if (framed) {
        framed->clear();
        *framed = in.list<Framed>(kLeastVersion, framedFrom);
    } else if (versions) {
        versions->clear();
        in.each(kLeastVersion, [](std::uint64_t) {}, [&](Reader& in) {
            Version one = versionFrom(in);
            std::string id = one.id;
            versions->insert_or_assign(std::move(id), std::move(one));
        });
    } else {
        out.versions = in.list<Version>(kLeastVersion, versionFrom);
    }
    out.names.branches = in.textMap();
    out.names.tags = in.textMap();
    if (in.byte(2)) out.names.head = in.text();
    out.chunking = in.text();
    if (packForm) {
        // The rows are the last thing of the form: they are passed over, so
        // that what is left for packRows() is known to read.
        const std::string_view rest = in.bytes(in.left());
        Reader rows(rest);
        rows.each(kLeastPackRow, [](std::uint64_t) {}, [](Reader& row) {
            (void)row.bytes(row.number());
            (void)row.bytes(3 * 8);
        });
        if (!rows.whole()) return std::nullopt;
        *packForm = rest;
    } else {
        out.pack = packFrom(in);
    }
    if (!in.whole()) return std::nullopt;
    return out;
}

}  // namespace

std::optional<ChangeMeta> changeMeta(std::string_view bytes) { return read(bytes, nullptr); }

std::optional<ChangeMeta> changeMeta(std::string_view bytes, std::map<std::string, Version>& versions) {
    return read(bytes, &versions);
}

std::optional<ChangeMeta> changeMeta(std::string_view bytes, std::vector<Framed>& versions) {
    return read(bytes, nullptr, &versions);
}

std::optional<ChangeMeta> changeMeta(std::string_view bytes, std::vector<Framed>& versions, std::string_view& pack) {
    return read(bytes, nullptr, &versions, &pack);
}

std::optional<std::vector<PackEntry>> packRows(std::string_view form) {
    Reader in(form);
    auto rows = packFrom(in);
    if (!in.whole()) return std::nullopt;
    return rows;
}

void append(std::string& out, const Manifest& manifest) {
    number(out, manifest.entries.size());
    for (const auto& [path, one] : manifest.entries) entry(out, one);
}

std::optional<Manifest> manifest(std::string_view bytes) {
    Reader in(bytes);
    Manifest out;
    in.each(kLeastEntry, [](std::uint64_t) {}, [&](Reader& in) {
        Entry one = entryFrom(in);
        // Written in key order, each key once: anything else is not a form
        // this wrote.
        if (!out.entries.empty() && !(out.entries.rbegin()->first < one.path)) {
            in.fail();
            return;
        }
        std::string key = one.path;
        out.entries.emplace_hint(out.entries.end(), std::move(key), std::move(one));
    });
    if (!in.whole()) return std::nullopt;
    return out;
}

std::optional<Version> version(std::string_view form) {
    Reader in(form);
    Version out = versionInside(in);
    if (!in.whole()) return std::nullopt;
    return out;
}

}  // namespace StoreBinary
