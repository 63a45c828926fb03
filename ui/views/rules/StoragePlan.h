#pragma once
// What the storage page shows for a set of facts, card by card, apart from
// the widgets that draw the cards.

#include "ui/views/rules/StorageFacts.h"
#include "ui/views/rules/ViewRules.h"

#include <optional>
#include <string>
#include <vector>

namespace StoragePlan {

enum class Badge { disk, gitHub, drive, docker, vault };

struct Button {
    std::string title;
    std::string symbol;  // empty: none
    std::string action;  // "openTrash", "openBilling", "connectGitHub", "docker", "openVault"
    bool operator==(const Button&) const = default;
};

struct Compare {
    std::string text;
    bool gitHub = false;
    bool vault = false;
    bool operator==(const Compare&) const = default;
};

struct Card {
    Badge badge = Badge::disk;
    std::string badgePath;  // the drive's folder for a drive card
    std::string title;
    std::string status;
    Ink statusInk = Ink::text3;
    std::string big;
    std::string small;
    std::string cost;
    bool highlight = false;
    std::vector<SpaceShare> bar;          // the This computer card's space bar
    std::optional<std::string> warning;   // the Trash note
    std::vector<Compare> compare;         // the vault card's comparison
    std::string note;                     // the vault card's closing words
    std::vector<Button> buttons;

    bool operator==(const Card&) const = default;
    // title. status. big small. cost.
    std::string accessibility() const;
};

// The cards in page order: This computer, GitHub, each drive, Docker (when it
// takes space), the vault.
std::vector<Card> cards(const StorageFacts& facts, bool vaultConnected);
// The legend: shares above 0 bytes, three to the first row, the rest below.
std::vector<std::vector<SpaceShare>> legend(const std::vector<SpaceShare>& shares);
// "name · size" of one legend item; sizes of a gigabyte and up keep both
// decimals ("73.20 GB"), so the items of a legend read alike.
std::string legendText(const SpaceShare& share);

}  // namespace StoragePlan
