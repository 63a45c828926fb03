#include "versions/store/VersionMap.h"

#include <stdexcept>

VersionMap& VersionMap::operator=(Map versions) {
    clear();
    read_ = std::move(versions);
    return *this;
}

void VersionMap::addForms(const std::vector<StoreBinary::Framed>& versions, std::shared_ptr<const void> keep) {
    if (versions.empty()) return;
    waiting_.reserve(waiting_.size() + versions.size());
    for (const auto& one : versions) {
        if (!read_.empty()) read_.erase(std::string(one.id));
        waiting_.insert_or_assign(one.id, one.form);
    }
    keep_.push_back(std::move(keep));
}

VersionMap::iterator VersionMap::readOne(const std::string& id) const {
    auto waiting = waiting_.find(id);
    if (waiting == waiting_.end()) return read_.end();
    auto version = StoreBinary::version(waiting->second);
    waiting_.erase(waiting);
    if (!version || version->id != id) return read_.end();
    return read_.emplace(id, std::move(*version)).first;
}

void VersionMap::readAll() const {
    while (!waiting_.empty()) readOne(std::string(waiting_.begin()->first));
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
    return read_[id];
}

void VersionMap::insert_or_assign(const std::string& id, Version version) {
    waiting_.erase(id);
    read_.insert_or_assign(id, std::move(version));
}

VersionMap::size_type VersionMap::count(const std::string& id) const {
    return read_.count(id) + waiting_.count(id);
}

VersionMap::size_type VersionMap::erase(const std::string& id) {
    return read_.erase(id) + waiting_.erase(id);
}

void VersionMap::clear() {
    read_.clear();
    waiting_.clear();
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
    readAll();
    other.readAll();
    return read_ == other.read_;
}
