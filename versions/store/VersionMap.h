#pragma once
// Every version of a project by id, read from its compact form (Binary.h)
// only when it is asked for. A command such as status needs the head version
// and the few it stands on; reading all of a long history into objects, and
// freeing them again at the end, was most of what it spent.
//
// It answers as the map it stands for: find, at and [] read the one version
// they are given; iteration, size-changing edits and == see every version
// (iterating reads all of them first). Lookups read on a const object too: a
// version read once is kept, at a fixed place, so references and iterators
// handed out stay good until that version is erased or the map is cleared.
// The forms are views into bytes that the map keeps alive with `keep`.
//
// One thread at a time, like the project it belongs to.

#include "versions/store/Binary.h"
#include "versions/store/Version.h"

#include <cstddef>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class VersionMap {
public:
    using Map = std::map<std::string, Version>;
    using key_type = Map::key_type;
    using mapped_type = Map::mapped_type;
    using value_type = Map::value_type;
    using iterator = Map::iterator;
    using const_iterator = Map::const_iterator;
    using size_type = Map::size_type;

    VersionMap() = default;
    VersionMap& operator=(Map versions);

    // Versions still in their forms; one of an id the map holds replaces it,
    // as does a later one of `versions` an earlier one. `keep` holds the
    // bytes the views point into.
    void addForms(const std::vector<StoreBinary::Framed>& versions, std::shared_ptr<const void> keep);

    iterator find(const std::string& id);
    const_iterator find(const std::string& id) const;
    // Throws std::out_of_range, as the map does, for an id it lacks.
    Version& at(const std::string& id);
    const Version& at(const std::string& id) const;
    Version& operator[](const std::string& id);
    void insert_or_assign(const std::string& id, Version version);

    // None of these reads a form.
    size_type count(const std::string& id) const;
    bool contains(const std::string& id) const { return count(id) != 0; }
    size_type size() const;
    bool empty() const { return size() == 0; }
    size_type erase(const std::string& id);
    void clear();
    // Calls `each` with every id, in no particular order.
    template <class Each>
    void forEachID(Each&& each) const {
        index();
        for (const auto& [id, version] : read_) each(std::string_view(id));
        for (const auto& [id, form] : *index_) each(id);
    }

    // In id order, every version read first.
    iterator begin();
    const_iterator begin() const;
    iterator end() { return read_.end(); }
    const_iterator end() const { return read_.end(); }

    bool operator==(const VersionMap& other) const;

private:
    // The waiting form of an id, if it has one. The first few asks look
    // through the forms as they came (a status asks two or three times; an
    // index of thousands of ids would cost more than all its asks); after
    // that an index is made and kept.
    const StoreBinary::Framed* waiting(std::string_view id) const;
    // The index of every waiting id, made if it is not there yet.
    void index() const;
    // The version of a waiting id read into read_; end() when it has no form
    // or its form does not read (the file it came from was checked whole, so
    // only a fault in this program's own writing could do that).
    iterator readOne(const std::string& id) const;
    void readAll() const;
    // The id no longer waits (read, erased or replaced).
    void taken(const StoreBinary::Framed& form) const;

    static constexpr std::size_t kAsksBeforeIndex = 8;

    mutable Map read_;
    std::vector<std::vector<StoreBinary::Framed>> batches_;  // as added; a later one's id wins
    mutable std::unordered_set<std::string_view> taken_;     // ids whose forms wait no more
    mutable std::optional<std::unordered_map<std::string_view, StoreBinary::Framed>> index_;  // waiting id -> form
    mutable std::size_t asks_ = 0;
    std::vector<std::shared_ptr<const void>> keep_;
};
