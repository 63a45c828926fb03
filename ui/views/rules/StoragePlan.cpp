/*
 * Turns a StorageFacts value into the cards of the storage page, worded in English and Arabic.
 * `cards` calls one builder per card; a builder starts from a default Card and fills just the
 * fields it uses, so an empty text or list means the card lacks that part. The figures come from
 * the facts and nothing is measured here. The legend functions stand apart from the cards and work
 * on the shares of a space bar: `legend` picks and arranges them, `legendText` words a single one.
 */
#include "ui/views/rules/StoragePlan.h"

#include "language/L.h"
#include "projects/Bytes.h"

#include <algorithm>

namespace StoragePlan {

namespace {

// The invisible right-to-left mark. After a Latin name in an Arabic sentence it makes the bracket
// that follows take the sentence's direction, not the name's.
constexpr const char* rlm = "\u200F";
// Unused Docker bytes from which the card offers to clear them.
constexpr std::int64_t clearFrom = 100'000'000;

L::Value size(std::int64_t bytes) { return L::word(Bytes::text(bytes)); }

Card thisComputer(const StorageFacts& f) {
    Card c;
    c.badge = Badge::disk;
    c.title = L::t("This computer", "هذا الحاسوب");
    c.status = L::t("Your drive", "قرصك");
    c.big = L::format("{size} free", "{size} متاحة", {{"size", size(f.diskFree)}});
    c.small = L::format("of {size}", "من {size}", {{"size", size(f.diskTotal)}});
    c.cost = L::t("Part of this computer", "جزء من هذا الحاسوب");
    // Kept at 0 or above, in case the free figure is larger than the total.
    const std::int64_t used = std::max<std::int64_t>(0, f.diskTotal - f.diskFree);
    // The parts are measured separately from the disk, so together they can exceed what is used.
    // With 50 GB used, 40 GB of projects and 20 GB in the Trash the difference is -10 GB, and the
    // rest counts as 0.
    const std::int64_t rest = std::max<std::int64_t>(0, used - f.projects - f.inTrash - f.docker);
    // Shares of 0 bytes stay in the list; `SpaceBarGeometry::parts` and `legend` leave them out.
    c.bar = {
        {L::t("Your code", "شيفرتك"), f.projects, Ink::accent},
        {L::t("In the Trash", "في سلة المهملات"), f.inTrash, Ink::warn},
        {"Docker", f.docker, Ink::text2},
        {L::t("Everything else", "كل ما عدا ذلك"), rest, Ink::line2},
        {L::t("Free", "متاح"), f.diskFree, Ink::fill},
    };
    if (f.inTrash > 0) {
        c.warning = L::format("{size} Ostrel Zoru moved is still in the Trash, so Undo works. It becomes free space when you empty the Trash.",
                              "ما نقله Ostrel Zoru " + std::string(rlm) +
                                  "({size}) ما زال في سلة المهملات، لذا يمكنك التراجع. يصبح مساحة متاحة عندما تفرغ سلة المهملات.",
                              {{"size", size(f.inTrash)}});
        c.buttons.push_back({L::t("Review the Trash", "راجع سلة المهملات"), "checklist", "openTrash"});
    }
    return c;
}

Card gitHub(const StorageFacts& f) {
    Card c;
    c.badge = Badge::gitHub;
    c.title = "GitHub";
    if (f.gitHub) {
        c.status = L::format("Connected as {login}", "متصل باسم {login}", {{"login", L::name("@" + f.gitHub->login)}});
        c.statusInk = Ink::ok;
        c.big = L::count(f.gitHubRepos, "repository", "repositories", "مستودع واحد", "مستودعان", "مستودعات", "مستودعًا");
        // At 0 bytes `small` stays empty, and `Card::accessibility` then reads the repository
        // count alone.
        if (f.gitHubSize >= 1) {
            c.small = L::format("{size} on GitHub", "{size} على GitHub", {{"size", size(f.gitHubSize)}});
        }
        c.cost = f.gitHub->planWords();
        // The button appears just when the account carries no plan, since the cost line can't name
        // one then.
        if (!f.gitHub->plan) c.buttons.push_back({L::t("See your plan on GitHub", "اعرض خطتك على GitHub"), "arrow.up.forward.app", "openBilling"});
    } else {
        c.status = L::t("Not connected", "غير متصل");
        c.big = "—";
        c.cost = L::t("Connect to see your plan and repositories", "اتصل لترى خطتك ومستودعاتك");
        c.buttons.push_back({L::t("Connect GitHub…", "اربط GitHub…"), "", "connectGitHub"});
    }
    return c;
}

Card drive(const StorageFacts::Drive& d) {
    Card c;
    c.badge = Badge::drive;
    c.badgePath = d.drive.url;
    c.title = d.drive.name;
    c.status = L::t("Syncing on this computer", "يُزامَن على هذا الحاسوب");
    c.statusInk = Ink::ok;
    // 0 stands both for a missing archives folder and for one with nothing in it; the card treats
    // them alike.
    if (d.archives < 1) {
        c.big = L::t("No archives yet", "لا أرشيف بعد");
    } else {
        c.big = Bytes::text(d.archives);
        c.small = L::t("of Ostrel Zoru archives", "من أرشيف Ostrel Zoru");
    }
    // rfind with position 0 can match only at the start, so this tests for a prefix: "iCloud
    // Drive" passes, "My iCloud" doesn't.
    if (d.drive.name.rfind("iCloud", 0) == 0) {
        c.cost = L::t("Your iCloud+ plan", "خطة iCloud+\u200E الخاصة بك");
    } else {
        c.cost = L::format("Your {drive} plan", "خطة {drive} الخاصة بك", {{"drive", L::name(d.drive.name)}});
    }
    return c;
}

Card docker(const StorageFacts& f) {
    Card c;
    c.badge = Badge::docker;
    c.title = "Docker";
    c.status = L::t("Its disk is on this computer", "قرصه على هذا الحاسوب");
    c.big = Bytes::text(f.docker);
    c.small = L::t("on this computer", "على هذا الحاسوب");
    // "Free" here is the price, as the Arabic word says, not free space. Once there are unused
    // bytes, their size takes the place of the price.
    if (f.dockerUnused < 1) {
        c.cost = L::t("Free", "مجاني");
    } else {
        c.cost = L::format("{size} it doesn't use", "{size} لا يستخدمها", {{"size", size(f.dockerUnused)}});
    }
    // From 1 to 99,999,999 unused bytes the cost line names the size but no button is offered.
    if (f.dockerUnused >= clearFrom)
        c.buttons.push_back({L::format("Clear {size}…", "امسح {size}…", {{"size", size(f.dockerUnused)}}), "", "docker"});
    return c;
}

Card vault(const StorageFacts& f, bool connected) {
    Card c;
    c.badge = Badge::vault;
    c.title = "Ostrel Vault";
    c.highlight = true;
    // A connection is checked first, so a connected vault reads "Connected" even when the app
    // isn't found on this computer.
    if (connected) {
        c.status = L::t("Connected", "متصل");
        c.statusInk = Ink::ok;
    } else if (!f.vaultInstalled) {
        c.status = L::t("Not on this computer", "ليس على هذا الحاسوب");
    } else {
        c.status = L::t("On this computer, not connected yet", "على هذا الحاسوب، غير متصل بعد");
    }
    c.cost = L::format("For {size} of Git history", "لـ {size} من سجل Git", {{"size", size(f.gitHistory)}});
    // The two flags follow the order of Compare's fields: GitHub first, then the vault.
    c.compare = {
        {L::t("Keeps every project's full history and archives", "يحفظ السجل الكامل لكل مشروع وأرشيفه"), true, true},
        {L::t("Encrypted, so only you can open it", "مشفّر، فلا يفتحه أحد غيرك"), false, true},
        {L::t("Works with no internet company reading your code", "يعمل دون أن تقرأ أي شركة إنترنت شيفرتك"), false, true},
        {L::t("Pull requests, reviews and team work", "طلبات الدمج والمراجعات والعمل الجماعي"), true, false},
        {L::t("Deploys your live site (Vercel and others)", "ينشر موقعك المباشر (Vercel وغيره)"), true, false},
    };
    c.note = L::t(
        "Keep GitHub for the projects you work on together and deploy. Vault holds a sealed copy of everything else, so finished and old projects can leave GitHub and this computer.",
        "أبقِ GitHub للمشاريع التي تعمل عليها مع غيرك وتنشرها. يحفظ Vault نسخة مختومة من كل ما عداها، فيمكن للمشاريع المنتهية والقديمة أن تغادر GitHub وهذا الحاسوب.");
    c.buttons.push_back({L::t("See Ostrel Vault", "اعرض Ostrel Vault"), "arrow.up.forward.app", "openVault"});
    return c;
}

}  // namespace

std::string Card::accessibility() const {
    std::string numbers = big;
    // The space goes in only between two texts, so a card with `small` alone doesn't begin with a
    // blank.
    if (!small.empty()) numbers += (numbers.empty() ? "" : " ") + small;
    std::string out;
    for (const std::string& part : {title, status, numbers, cost}) {
        if (!out.empty()) out += " ";
        out += part + ".";
    }
    return out;
}

std::vector<Card> cards(const StorageFacts& facts, bool vaultConnected) {
    std::vector<Card> out{thisComputer(facts), gitHub(facts)};
    for (const auto& d : facts.drives) out.push_back(drive(d));
    if (facts.docker > 0) out.push_back(docker(facts));
    out.push_back(vault(facts, vaultConnected));
    return out;
}

std::vector<std::vector<SpaceShare>> legend(const std::vector<SpaceShare>& shares) {
    std::vector<SpaceShare> kept;
    for (const auto& s : shares) {
        if (s.bytes > 0) kept.push_back(s);
    }
    // Without this return, a bar with nothing to show would get one empty row from the initial
    // value of `out`.
    if (kept.empty()) return {};
    std::vector<std::vector<SpaceShare>> out{{}};
    for (std::size_t i = 0; i < kept.size(); ++i) {
        // Runs once, when a fourth share is about to be added. Five shares give rows of 3 and 2;
        // exactly three give one row with no empty one after it.
        if (i == 3) out.emplace_back();
        out.back().push_back(kept[i]);
    }
    return out;
}

namespace {

// Gigabytes and up show two decimals, but a figure drops its trailing zeros:
// side by side in one legend "172.48 GB" beside "73.2 GB" read as two
// precisions. A legend keeps the zeros ("73.20 GB"), so its items read alike
// and agree with the card's own figures ("78.01 GB free").
std::string sizeInLegend(std::int64_t bytes) {
    // The padding works on the finished text, so the digits and the unit stay those Bytes::text
    // chose for the language.
    const std::string text = Bytes::text(bytes);
    // Below this a size is in megabytes or less, whose decimals stay as they are.
    if (bytes < 999'950'000) return text;
    const std::size_t space = text.find(' ');
    // Without a space there is no telling the figure from its unit, so the text stays as it is.
    if (space == std::string::npos) return text;
    std::string number = text.substr(0, space);
    // In Arabic the figure comes in Arabic-Indic digits and separator
    // (U+0660..U+0669, U+066B), two bytes each in UTF-8.
    const bool arabic = number.find('\xD9') != std::string::npos;
    // Held as strings because the Arabic forms take two bytes each; the count of decimals below
    // divides by these lengths.
    const std::string point = arabic ? "\xD9\xAB" : ".", zero = arabic ? "\xD9\xA0" : "0";
    const std::size_t at = number.find(point);
    std::size_t decimals = 0;
    // A whole figure gets its separator first, and the loop then adds both zeros: "73" becomes
    // "73." and then "73.00".
    if (at == std::string::npos) number += point;
    else decimals = (number.size() - at - point.size()) / zero.size();
    // "73.2" has its point at 2 and is 4 bytes long, so (4 - 2 - 1) / 1 = 1 decimal and one zero
    // is added. The same figure in Arabic digits has the separator at byte 4 of 8, and (8 - 4 - 2)
    // / 2 = 1 as well. Two decimals or more are left alone.
    for (; decimals < 2; ++decimals) number += zero;
    return number + text.substr(space);
}

}  // namespace

std::string legendText(const SpaceShare& share) { return share.name + L::separator() + sizeInLegend(share.bytes); }

}  // namespace StoragePlan
