/*
 * Keeps each id in at most one of two places: read into read_, or waiting as a form in batches_
 * whose id is not in taken_. A lookup tries read_ first, then readOne finds the form through
 * waiting, decodes it, retires it with taken and stores the result. Counting and erasing rely on
 * the two places never overlapping. Once index_ exists, it holds exactly the waiting ids and is
 * kept in step by addForms and taken.
 */
#include "versions/store/VersionMap.h"

#include <stdexcept>

VersionMap& VersionMap::operator=(Map versions) {
    clear();
    read_ = std::move(versions);
    return *this;
}

void VersionMap::addForms(const std::vector<StoreBinary::Framed>& versions, std::shared_ptr<const void> keep) {
    if (versions.empty()) return;
    // A version of an id read or taken before waits again, in its new form.
    if (!read_.empty() || !taken_.empty())
        for (const auto& one : versions) {
            read_.erase(std::string(one.id));
            taken_.erase(one.id);
        }
    if (index_)
        for (const auto& one : versions) index_->insert_or_assign(one.id, one);
    batches_.push_back(versions);
    keep_.push_back(std::move(keep));
}

const StoreBinary::Framed* VersionMap::waiting(std::string_view id) const {
    // Asks 1 to 8 scan the batches; the ninth builds the index. Ids already found in read_ don't
    // reach this count.
    if (!index_ && ++asks_ > kAsksBeforeIndex) index();
    if (index_) {
        auto found = index_->find(id);
        return found == index_->end() ? nullptr : &found->second;
    }
    // Newest first, so the last form added for an id wins. taken_ hides an id in all batches at
    // once, so an older duplicate can't resurface.
    for (auto batch = batches_.rbegin(); batch != batches_.rend(); ++batch)
        for (auto one = batch->rbegin(); one != batch->rend(); ++one)
            if (one->id == id) return taken_.count(id) ? nullptr : &*one;
    return nullptr;
}

void VersionMap::index() const {
    if (index_) return;
    index_.emplace();
    std::size_t all = 0;
    for (const auto& batch : batches_) all += batch.size();
    index_->reserve(all);
    for (const auto& batch : batches_)
        for (const auto& one : batch) index_->insert_or_assign(one.id, one);
    // Must follow the inserts, which also bring back ids that were already read, erased or
    // replaced.
    for (const auto& id : taken_) index_->erase(id);
}

void VersionMap::taken(const StoreBinary::Framed& form) const {
    const std::string_view id = form.id;  // a view into the kept bytes, good after the erase below
    taken_.insert(id);
    if (index_) index_->erase(id);
}

VersionMap::iterator VersionMap::readOne(const std::string& id) const {
    const StoreBinary::Framed* form = waiting(id);
    if (!form) return read_.end();
    // Decoded before taken(), which may destroy the indexed entry that `form` points to.
    auto version = StoreBinary::version(form->form);
    // Retired even when decoding fails: the form isn't tried again, and the loop in readAll comes
    // to an end.
    taken(*form);
    if (!version || version->id != id) return read_.end();
    return read_.emplace(id, std::move(*version)).first;
}

void VersionMap::readAll() const {
    index();
    while (!index_->empty()) readOne(std::string(index_->begin()->first));
}

VersionMap::iterator VersionMap::find(const std::string& id) {
    if (auto found = read_.find(id); found != read_.end()) return found;
    return readOne(id);
}

VersionMap::const_iterator VersionMap::find(const std::string& id) const {
    if (auto found = read_.find(id); found != read_.end()) return found;
    return readOne(id);
}

Version& VersionMap::at(const std::string& id) {
    auto found = find(id);
    if (found == end()) throw std::out_of_range("VersionMap::at");
    return found->second;
}

const Version& VersionMap::at(const std::string& id) const {
    auto found = find(id);
    if (found == end()) throw std::out_of_range("VersionMap::at");
    return found->second;
}

Version& VersionMap::operator[](const std::string& id) {
    auto found = find(id);
    if (found != end()) return found->second;
    // The new entry is a default Version, so its own `id` field stays empty until the caller sets
    // it.
    return read_[id];
}

void VersionMap::insert_or_assign(const std::string& id, Version version) {
    // Without this the id would be both read and waiting, and count() would give 2.
    if (const StoreBinary::Framed* form = waiting(id)) taken(*form);
    read_.insert_or_assign(id, std::move(version));
}

VersionMap::size_type VersionMap::count(const std::string& id) const {
    return read_.count(id) + (waiting(id) ? 1 : 0);
}

VersionMap::size_type VersionMap::size() const {
    // The index merges duplicates: two batches of three forms sharing one id give 5, not 6.
    index();
    return read_.size() + index_->size();
}

VersionMap::size_type VersionMap::erase(const std::string& id) {
    size_type erased = read_.erase(id);
    if (const StoreBinary::Framed* form = waiting(id)) {
        taken(*form);
        ++erased;
    }
    return erased;
}

void VersionMap::clear() {
    read_.clear();
    batches_.clear();
    taken_.clear();
    index_.reset();
    asks_ = 0;
    // The bytes are released last, after the views into them.
    keep_.clear();
}

VersionMap::iterator VersionMap::begin() {
    readAll();
    return read_.begin();
}

VersionMap::const_iterator VersionMap::begin() const {
    readAll();
    return read_.begin();
}

bool VersionMap::operator==(const VersionMap& other) const {
    // Both sides are read first, so a version still waiting in one map equals the same version
    // already read in the other.
    readAll();
    other.readAll();
    return read_ == other.read_;
}
