#pragma once
// One saved version of a project folder, its author and the project's branch
// and tag names. A version's identifier is the SHA-256 of its version text
// (tree, parents, author, time in whole seconds, message); once a version is
// stored under that identifier the text form is a file format.

#include "versions/store/Manifest.h"
#include "versions/store/Model.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

struct Author {
    std::string name;
    std::string email;

    bool operator==(const Author&) const = default;
};

struct Version {
    std::string id;    // taken unchanged when decoded, never recomputed
    std::string tree;  // Manifest::treeID of the version's files
    std::vector<std::string> parents;  // first parent first; empty for a first version
    Author author;
    Model::Time time = 0;
    std::string message;
    Delta delta;  // against the first parent (an empty manifest for a first version)
    // Where the version came from; absent for versions saved from a folder.
    // Versions brought in from git carry "git" with the commit's hash.
    std::optional<std::map<std::string, std::string>> origin;

    Version() = default;
    // Sets `id` from the other fields by makeID.
    Version(std::string tree, std::vector<std::string> parents, Author author, Model::Time time,
            std::string message, Delta delta = {},
            std::optional<std::map<std::string, std::string>> origin = std::nullopt);

    // The version text whose SHA-256 is the identifier, and the identifier.
    static std::string text(const std::string& tree, const std::vector<std::string>& parents,
                            const Author& author, Model::Time time, const std::string& message);
    static std::string makeID(const std::string& tree, const std::vector<std::string>& parents,
                              const Author& author, Model::Time time, const std::string& message);

    // The first 10 characters of the id ("short" in the format's own words;
    // a C++ keyword, hence the name).
    std::string shortID() const;
    // The first non-empty line of the message; "\n", "\r\n" and a lone "\r"
    // all end a line.
    std::string title() const;

    // ISO 8601 in UTC, whole seconds: "2024-03-05T14:07:09Z". The fraction is
    // dropped (towards the earlier second).
    static std::string clock(Model::Time time);

    bool operator==(const Version&) const = default;
};

struct Names {
    std::map<std::string, std::string> branches;  // branch name -> version id
    std::map<std::string, std::string> tags;      // tag name -> version id
    std::optional<std::string> head;              // the main branch, once chosen

    bool operator==(const Names&) const = default;
};
