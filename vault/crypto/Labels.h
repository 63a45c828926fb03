#pragma once
// The fixed words of every vault label, info text and statement, and the
// safety-word list. The app, both command-line tools and every test emulator
// take them from here and only from here. Once anything has been sealed with
// them they are a file format: changing one makes every stored box unopenable.
// tests/vault/crypto pins them with golden vectors.

#include <algorithm>
#include <string>
#include <string_view>

namespace VaultLabels {

// The format version tag, in front of every label, info text and statement.
inline constexpr std::string_view version = "OV1";

// Vault items (app): "item:<id>" seals the record under the item key,
// "ikey:<id>" seals the item key under the space key.
inline constexpr std::string_view itemBodyWord = "item";
inline constexpr std::string_view itemKeyWord = "ikey";

// Repositories (tools): "git:<id>" seals the repository key under the grant
// key, "git:name:<id>" the name and "git:meta:<id>" a change's record, both
// under the repository key.
inline constexpr std::string_view repositoryWord = "git";
inline constexpr std::string_view repositoryNameWord = "name";
inline constexpr std::string_view changeWord = "meta";

// Locked files: each piece's label starts "OV1 file:".
inline constexpr std::string_view pieceWord = "file";

// The HPKE info of the grant reply: "OV1 grant:<app>".
inline constexpr std::string_view grantWord = "grant";

// Key derivation info texts: "OV1 secret key", "OV1 unlock", "OV1 proof".
inline constexpr std::string_view secretKeyPhrase = "secret key";
inline constexpr std::string_view unlockWord = "unlock";
inline constexpr std::string_view proofWord = "proof";

// Safety words hash "OV1 safety" before the two keys.
inline constexpr std::string_view safetyWord = "safety";

// A share statement starts "OV1 share|".
inline constexpr std::string_view shareWord = "share";

// The 256 safety words, in their stored order, single blanks between them.
inline constexpr std::string_view safetyWordList =
    "acorn actor album amber anchor angle ankle apple apron arena arrow aspen atlas attic "
    "autumn award badge bagel baker bamboo banjo barley basket beach beacon bear beaver "
    "bench berry bicycle biscuit blanket blossom boat bonnet boots bottle boulder "
    "bracelet branch bread breeze brick bridge brook broom bubble bucket buffalo bugle "
    "butter button cabin cactus camel camera candle canoe canyon captain carpet carrot "
    "castle cattle cedar cello chalk cherry chimney circle citrus cliff clock cloud "
    "clover coast cobalt coconut comet compass copper coral cotton cougar crayon cricket "
    "crown crystal cupboard curtain cushion daisy desert diamond dolphin donkey dragon "
    "eagle easel ember engine falcon feather fern ferry fiddle field finch flame flute "
    "forest fossil fountain frost galaxy garden garlic gecko ginger glacier globe goose "
    "granite grape gravel guitar hammer harbor harvest hazel helmet heron honey horizon "
    "hornet iceberg igloo island ivory jacket jaguar jasmine jungle kayak kettle kitten "
    "koala ladder lagoon lantern lemon lilac lizard lobster locket lotus magnet mango "
    "maple marble meadow melon meteor mirror mitten monkey moose mosaic mountain muffin "
    "nectar needle noodle nutmeg oasis ocean olive onion orange orbit orchid otter oyster "
    "paddle palace panda parrot peach peanut pebble pelican pencil pepper piano pickle "
    "pigeon pillow planet pocket poppy potato pumpkin puzzle quartz quill rabbit radish "
    "rainbow raven ribbon river robin rocket saddle salmon sandal satchel scarf shell "
    "silver sled sparrow spider spoon spruce squash stable summit sunset teapot tiger "
    "timber tomato torch tractor trumpet tulip tunnel turtle umbrella valley velvet "
    "violin volcano wagon walnut walrus whale whistle willow window winter wizard yacht "
    "zebra zipper";

static_assert(version.size() == 3);
static_assert(itemBodyWord.size() == 4 && itemKeyWord.size() == 4 && itemBodyWord != itemKeyWord);
static_assert(repositoryWord.size() == 3);
static_assert(repositoryNameWord.size() == 4 && changeWord.size() == 4 && repositoryNameWord != changeWord);
static_assert(pieceWord.size() == 4);
static_assert(grantWord.size() == 5 && shareWord.size() == 5 && proofWord.size() == 5);
static_assert(secretKeyPhrase.size() == 10 && unlockWord.size() == 6 && safetyWord.size() == 6);

// Labels are built from ids in lower-case UUID text; ids are lower-cased here
// so that a caller holding upper-case text still binds to the same label.
inline std::string lowerAscii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; });
    return out;
}

inline std::string join(std::string_view word, std::string_view id) {
    return std::string(word) + ":" + lowerAscii(id);
}

inline std::string itemBodyLabel(std::string_view itemId) { return join(itemBodyWord, itemId); }
inline std::string itemKeyLabel(std::string_view itemId) { return join(itemKeyWord, itemId); }
inline std::string repositoryKeyLabel(std::string_view repositoryId) {
    return join(repositoryWord, repositoryId);
}
inline std::string repositoryNameLabel(std::string_view repositoryId) {
    return std::string(repositoryWord) + ":" + join(repositoryNameWord, repositoryId);
}
inline std::string changeLabel(std::string_view changeId) {
    return std::string(repositoryWord) + ":" + join(changeWord, changeId);
}
// The grant info text for an app name ("zoru" for the app).
inline std::string grantInfo(std::string_view app) { return std::string(grantWord) + ":" + std::string(app); }

}  // namespace VaultLabels
