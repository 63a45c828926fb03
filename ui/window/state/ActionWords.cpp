/*
 * Builds the sentences the window shows about undo, archiving, backups, pushing, the Trash and
 * Docker. Each function turns plain values into finished text, or for Docker's freed space a
 * number, and keeps nothing between calls, so they can be called in any order. L::t takes the
 * English text first and the Arabic second, and both are built before it picks one. Where word
 * order differs too much for that, a function branches on L::isArabic() and leaves the English
 * slot blank inside the Arabic branch. A change of meaning therefore has to be made in both
 * languages.
 */
#include "ui/window/state/ActionWords.h"

#include "language/L.h"
#include "projects/Bytes.h"

#include <algorithm>
#include <cctype>

namespace Words {

namespace {

// Takes an unsigned count, so a signed value has to be raised to at least 0 before it gets here:
// -1 cast to std::size_t would print as a huge number. undoMessage and localOnlyWarning use
// std::max for that.
std::string num(std::size_t n) { return std::to_string(n); }

// The separator goes in front of each part but the first, so nothing trails: a, b and c with ", "
// give "a, b, c". A single part comes back as it is, and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& parts, const std::string& by) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? by : "") + parts[i];
    return out;
}

// "app/config/.env" gives ".env". A path with no slash comes back whole, and one that ends in a
// slash gives an empty string.
std::string lastComponent(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// The first sentence is there even when nothing came back; the other two appear only when their
// lists hold something. Two items restored and three gone reads "Put 2 items back from the Trash.
// 3 had already been emptied from the Trash."
std::string undoMessage(const Journal::UndoResult& r) {
    const std::string n = num(static_cast<std::size_t>(std::max(r.restored, 0)));
    std::string text = L::t(r.restored == 1 ? std::string("Put 1 item back from the Trash.")
                                            : "Put " + n + " items back from the Trash.",
                            "أُعيد " + L::count(r.restored, "", "", "عنصر واحد", "عنصران", "عناصر", "عنصرًا") +
                                " من سلة المهملات.");
    if (!r.gone.empty()) {
        const std::string g = num(r.gone.size());
        text += L::t(" " + g + " had already been emptied from the Trash.", " " + g + " أُفرغت من سلة المهملات مسبقًا.");
    }
    if (!r.blocked.empty()) {
        const std::string b = num(r.blocked.size());
        text += L::t(" " + b + " stayed in the Trash because something new is in their place.",
                     " " + b + " بقيت في سلة المهملات لأن شيئًا جديدًا حلّ مكانها.");
    }
    return text;
}

// An absent title, not an empty one, is what stands for having nothing to undo. A title that is
// present follows the verb unchanged.
std::string undoTooltip(const std::optional<std::string>& title) {
    if (!title) return L::t("Nothing to undo", "لا شيء للتراجع عنه");
    return L::t("Undo ", "تراجع عن ") + *title;
}

std::string archiveTitle(const std::string& name) { return L::t("Archive ", "أرشف ") + name; }

std::string archiveDetail(std::int64_t clutterSize) {
    std::string text = L::t("A zip without its rebuildable folders", "ملف zip دون مجلداته التي يمكن بناؤها مجددًا");
    // The bracket goes in before the comma that opens the closing clause, so the sentence reads
    // whole with or without it. A size of zero or less drops it, because there is nothing left out
    // to report.
    if (clutterSize >= 1) text += L::t(" (leaving out ", " (يُستثنى ") + Bytes::text(clutterSize) + ")";
    return text + L::t(", unpacked again and checked file by file with SHA-256 before anything else happens.",
                       "، يُفك مجددًا ويُفحص ملفًا ملفًا باستخدام SHA-256 قبل أي خطوة أخرى.");
}

std::string localOnlyWarning(const std::string& name, int unpushed, int uncommitted) {
    std::vector<std::string> parts;
    // Negative counts become 0 before the cast to unsigned. They add no part below either, since
    // each part needs a count of at least 1.
    const std::string p = num(static_cast<std::size_t>(std::max(unpushed, 0)));
    const std::string c = num(static_cast<std::size_t>(std::max(uncommitted, 0)));
    if (unpushed >= 1)
        parts.push_back(unpushed == 1 ? L::t("1 commit that isn't pushed", "إيداع واحد غير مرفوع")
                                      : L::t(p + " commits that aren't pushed", "إيداعات غير مرفوعة (" + p + ")"));
    if (uncommitted >= 1)
        parts.push_back(uncommitted == 1 ? L::t("1 change that isn't committed", "تغيير واحد غير مودع")
                                         : L::t(c + " changes that aren't committed", "تغييرات غير مودعة (" + c + ")"));
    // Work counted nowhere else (only the backup copy lags behind) still
    // keeps the project out of the Trash; say so plainly.
    if (parts.empty())
        return L::t(name + " has work that exists only on this Mac. It will be in the archive, but the project can't be moved to the Trash until that work is saved elsewhere.",
                    "في " + name + " عمل موجود على هذا الماك فقط. سيكون في الأرشيف، لكن لا يمكن نقل المشروع إلى سلة المهملات حتى يُحفظ في مكان آخر.");
    // At most two parts get here, so " and " is enough as a separator: "2 commits that aren't
    // pushed and 1 change that isn't committed". The Arabic one has no space after it because that
    // conjunction is written joined to the next word.
    const std::string list = joined(parts, L::t(" and ", " و"));
    if (L::isArabic())
        return "في " + name + " " + list +
               L::t("", ". هذا العمل موجود على هذا الماك فقط. سيكون في الأرشيف، لكن لا يمكن نقل المشروع إلى سلة المهملات حتى يُودع ويُرفع.");
    return name + " has " + list +
           ". That work exists only on this Mac. It will be in the archive, but the project can't be moved to the Trash until it's pushed and committed.";
}

// hasGit only picks the wording. Both texts state that no other copy exists and nothing here
// checks it, so the caller has to know that first.
std::string noCopyWarning(bool hasGit) {
    return hasGit ? L::t("This history has no remote, so the archive will be its only other copy. Keep it somewhere safe, such as a cloud drive.",
                         "ليس لهذا السجل مستودع بعيد، فسيكون الأرشيف نسخته الأخرى الوحيدة. احفظه في مكان آمن، مثل خدمة تخزين سحابية.")
                  : L::t("This project has no Git history and no other copy. Keep the archive somewhere safe, such as a cloud drive.",
                         "ليس لهذا المشروع سجل Git ولا نسخة أخرى. احفظ الأرشيف في مكان آمن، مثل خدمة تخزين سحابية.");
}

// Shows file names without their folders, so two secrets in different folders can appear under the
// same name.
std::string secretsTitle(const std::vector<std::string>& secrets) {
    if (secrets.empty())
        return L::t("Include secret files such as .env (none found)", "ضمّن الملفات السرية مثل .env (لم يُعثر على شيء)");
    std::vector<std::string> names;
    for (std::size_t i = 0; i < secrets.size() && i < 3; ++i) names.push_back(lastComponent(secrets[i]));
    std::string text = L::t("Include secret files: ", "ضمّن الملفات السرية: ") + joined(names, L::t(", ", "، "));
    // The test has to match the limit of three names above. Five secrets give three names "and 2
    // more", exactly three give no tail, and with fewer than three the unsigned subtraction would
    // wrap round.
    if (secrets.size() >= 4) {
        const std::string more = num(secrets.size() - 3);
        text += L::t(" and " + more + " more", " و" + more + " غيرها");
    }
    return text;
}

// The sentences follow the order of the work: files checked, place and size of the zip, what was
// left out, and last where the original is. Only the first is fixed; zero clutter, zero secrets or
// an original that was not moved each drop their own sentence.
std::string archivedDetail(int checked, const std::string& place, const std::string& zipName, std::int64_t zipSize,
                           std::int64_t leftOutClutter, std::size_t leftOutSecrets, bool trashed) {
    std::string text;
    if (L::isArabic())
        text = L::t("", "يطابق الأصلَ ") + L::count(checked, "", "", "ملف واحد", "ملفان", "ملفات", "ملفًا") +
               L::t("", ". حُفظ في ") + place + L::t("", " باسم ") + zipName + "، " + Bytes::text(zipSize) + ".";
    else
        text = std::to_string(checked) + " files match the original. Saved to " + place + " as " + zipName + ", " +
               Bytes::text(zipSize) + ".";
    if (leftOutClutter > 0)
        text += L::t(" Left out ", " استُثني ") + Bytes::text(leftOutClutter) +
                L::t(" of rebuildable folders.", " من المجلدات التي يمكن بناؤها مجددًا.");
    if (leftOutSecrets == 1) text += L::t(" Left out 1 secret file.", " استُثني ملف سري واحد.");
    else if (leftOutSecrets >= 2) {
        const std::string n = num(leftOutSecrets);
        text += L::t(" Left out " + n + " secret files.", " استُثنيت ملفات سرية: " + n + ".");
    }
    if (trashed) text += L::t(" The original is in the Trash.", " الأصل في سلة المهملات.");
    return text;
}

// Warns about the pairing of two choices: secrets kept out of the archive and the original moved
// to the Trash. Zero has no wording of its own, so the text is meant for one secret or more.
std::string secretsOnlyInTrash(std::size_t secrets) {
    const std::string n = num(secrets);
    return L::t(secrets == 1
                    ? std::string("1 secret file stays out of the archive. With the original in the Trash, the Trash would hold its only copy.")
                    : n + " secret files stay out of the archive. With the original in the Trash, the Trash would hold their only copy.",
                "تبقى " + L::count(static_cast<std::int64_t>(secrets), "", "", "ملف سري واحد", "ملفان سريان", "ملفات سرية", "ملفًا سريًا") +
                    " خارج الأرشيف. وإذا نُقل الأصل إلى سلة المهملات، تصبح السلة مكان نسختها الوحيدة.");
}

// Each L::count call fills only the word forms of its own language and leaves the others blank,
// because its result is used on that side of L::t alone. Swapping the two calls would lose the
// noun.
std::string backUpDetail(std::size_t projects) {
    const auto n = static_cast<std::int64_t>(projects);
    return L::t("Every branch and tag of " + L::count(n, "project", "projects", "", "", "", "") +
                    ", saved as Git bundles that Git checks, with a note on how to restore them. Changes that aren't committed aren't included.",
                "كل فرع ووسم في " + L::count(n, "", "", "مشروع واحد", "مشروعان", "مشاريع", "مشروعًا") +
                    "، محفوظة كحزم Git يفحصها Git، مع ملاحظة عن طريقة استعادتها. لا تُضمَّن التغييرات غير المودعة.");
}

std::string backedUpDetail(const GitBackup::Outcome& result, const std::string& place) {
    const auto n = static_cast<std::int64_t>(result.saved.size());
    // Only the folder's last component is shown, since `place` already tells the user where it is.
    const std::string folder = lastComponent(result.folder);
    std::string text;
    if (L::isArabic())
        text = "حُفظت " + L::count(n, "", "", "حزمة واحدة", "حزمتان", "حزم", "حزمة") + " في " + place + " داخل " + folder +
               L::t("", "، وفحص Git كل واحدة منها. الملف How to restore.txt بجانبها.");
    else
        text = (n == 1 ? std::string("1 bundle") : std::to_string(n) + " bundles") + " saved to " + place + " in " + folder +
               ", each checked by Git. How to restore.txt is next to them.";
    if (!result.skipped.empty()) {
        std::vector<std::string> parts;
        // The reason stands in brackets after the name, in the middle of a sentence, so its
        // capitals are lowered: "No commits" becomes "no commits". This works on a copy and leaves
        // the result untouched. The lambda takes unsigned char because std::tolower is undefined
        // for negative values, which the bytes of Arabic text can be where char is signed.
        for (const auto& s : result.skipped) {
            std::string reason = s.reason;
            // Lower-casing touches ASCII letters only: Arabic has no case.
            std::transform(reason.begin(), reason.end(), reason.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            parts.push_back(s.name + " (" + reason + ")");
        }
        text += L::t(" Not saved: ", " لم يُحفظ: ") + joined(parts, ", ") + ".";
    }
    return text;
}

std::string backUpBar(std::size_t projects) {
    const auto n = static_cast<std::int64_t>(projects);
    return L::t(n == 1 ? std::string("Backing up 1 project") : "Backing up " + std::to_string(n) + " projects",
                "نسخ احتياطي: " + L::count(n, "", "", "مشروع واحد", "مشروعان", "مشاريع", "مشروعًا"));
}

// The name stands between two pieces of text in both languages, so the sentence is put together by
// branch.
std::string tidyTitle(const std::string& name) {
    if (L::isArabic()) return L::t("", "رتّب ") + name + L::t("", " بأمان؟");
    return "Tidy " + name + " safely?";
}

// Expects at least one name, since the sentence opens by listing what was ticked. The names are
// those outside the do-all set, and the text vouches only for the rest.
std::string tidyWarning(const std::vector<std::string>& notInDoAll) {
    if (L::isArabic())
        return L::t("", "اخترت ") + joined(notInDoAll, "، ") +
               L::t("", ". قد يحدّث ذلك الموقع أو التطبيق المنشور. الباقي آمن. كل ما يُزال يذهب إلى سلة المهملات، مع إمكانية التراجع.");
    return "You ticked " + joined(notInDoAll, ", ") +
           ". That may update the live site or app. The rest is safe. Anything removed goes to the Trash, with Undo.";
}

std::string doAllButton(std::size_t steps) {
    const std::string n = num(steps);
    return L::t("Do all " + n + " steps", "نفّذ الخطوات كلها (" + n + ")");
}

// Collects a sentence for the branches pushed, one for those refused, and one for each failure
// because each has its own reason. The flag in the answer is true as soon as one branch was
// pushed, even when others were refused or failed, so the text has to be shown in full to tell the
// whole result. An empty result gives false and an empty text.
Pushed pushWords(const GitActions::PushResult& result, const GitActions::PushPlan& plan) {
    std::vector<std::string> pieces;
    const std::string comma = L::t(", ", "، ");
    if (!result.pushed.empty())
        pieces.push_back(L::t("Saved to ", "حُفظ في ") + plan.remoteAddress + ": " + joined(result.pushed, comma) + ".");
    if (!result.refused.empty())
        pieces.push_back(L::t("Left alone, because the online copy already has newer work: ",
                              "تُرك كما هو لأن النسخة على الإنترنت فيها عمل أحدث: ") +
                         joined(result.refused, comma) + L::t(". Nothing was overwritten.", ". لم يُستبدل شيء."));
    for (const auto& [branch, reason] : result.failed) {
        if (L::isArabic()) pieces.push_back(L::t("", "لم يُحفظ ") + branch + ". " + reason);
        else pieces.push_back(branch + " wasn't saved. " + reason);
    }
    return {!result.pushed.empty(), joined(pieces, " ")};
}

std::string deleteTitle(std::int64_t total) {
    return L::t("Delete ", "احذف ") + Bytes::text(total) + L::t(" for good?", " نهائيًا؟");
}

// A single item without the `safe` flag switches the whole text to the warning; the reassuring
// wording needs the flag on all of them. The closing sentence about whose items are deleted
// follows either one.
std::string deleteDetail(const std::vector<TrashItem>& items) {
    std::vector<std::string> unsafe;
    for (const auto& item : items)
        if (!item.safe) unsafe.push_back(item.name());
    std::string text;
    if (!unsafe.empty()) {
        const auto n = static_cast<std::int64_t>(unsafe.size());
        // The count covers all flagged items but at most three are named: five read "5 items may
        // hold work that's nowhere else: a, b, c and more." std::min keeps the end iterator inside
        // the list when there are fewer than three.
        std::vector<std::string> first(unsafe.begin(), unsafe.begin() + std::min<std::size_t>(3, unsafe.size()));
        const bool more = unsafe.size() >= 4;
        if (L::isArabic())
            text = L::t("", "قد يحتوي ") + L::count(n, "", "", "عنصر واحد", "عنصران", "عناصر", "عنصرًا") +
                   L::t("", " على عمل غير موجود في أي مكان آخر: ") + joined(first, "، ") + (more ? L::t("", " وغيرها") : "") + ".";
        else
            text = (n == 1 ? std::string("1 item may hold") : std::to_string(n) + " items may hold") +
                   " work that's nowhere else: " + joined(first, ", ") + (more ? " and more" : "") + ".";
    } else {
        const std::string n = num(items.size());
        text = items.size() == 1
                   ? L::t("This item was", "فُحص هذا العنصر")
                   : L::t("These " + n + " items were", "فُحصت هذه العناصر (" + n + ")");
        text += L::t(" checked: the work in each is saved in Git, or its tool makes it again.",
                     ": العمل في كلٍّ منها محفوظ في Git، أو تعيد أداته إنشاءه.");
    }
    return text + L::t(" Only Ostrel Zoru's own items in the Trash are deleted.",
                       " لا يُحذف من سلة المهملات إلا عناصر Ostrel Zoru نفسه.");
}

// `deleted` never appears in the text; it only decides whether this reads as a success. Skipped
// items are mentioned after a success too, so a partly done deletion doesn't look complete.
std::string deletedToast(std::int64_t freed, std::size_t deleted, std::size_t skipped) {
    const std::string n = num(skipped);
    // Nothing deleted is not a success, whatever the sizes say.
    if (deleted == 0)
        return L::t("Nothing was deleted. " + n + " left alone: not in a Trash, or no longer Ostrel Zoru's.",
                    "لم يُحذف شيء. تُرك " + n + " كما هو: ليس في سلة المهملات، أو لم يعد يخص Ostrel Zoru.");
    std::string text = L::t("Deleted ", "حُذف ") + Bytes::text(freed) +
                       L::t(" for good. That space is free now.", " نهائيًا. أصبحت هذه المساحة فارغة الآن.");
    if (skipped > 0)
        text += L::t(" " + n + " left alone: not in a Trash, or no longer Ostrel Zoru's.",
                     " تُرك " + n + " كما هو: ليس في سلة المهملات، أو لم يعد يخص Ostrel Zoru.");
    return text;
}

std::string trashHeadline(std::int64_t total) {
    return Bytes::text(total) + L::t(" in the Trash", " في سلة المهملات");
}

// The wording tells the user that flagged items start unticked, so whatever sets the ticks has to
// follow the same rule.
std::string trashExplanation(std::size_t unsafe) {
    if (unsafe == 0)
        return L::t("Every item was checked: its work is saved in Git, or its tool makes it again. Untick anything you'd rather keep, or put it back.",
                    "تم التحقق من كل عنصر: عمله محفوظ في Git، أو تعيد أداته إنشاءه. ألغِ تحديد ما تفضّل إبقاءه، أو أعده إلى مكانه.");
    const auto n = static_cast<std::int64_t>(unsafe);
    // The noun and verb come together from L::count because both change with the number in Arabic.
    // The word for "unticked" is chosen separately, for one item or several.
    if (L::isArabic())
        return L::count(n, "item", "items", "عنصر واحد يحتاج", "عنصران يحتاجان", "عناصر تحتاج", "عنصرًا يحتاج") +
               L::t("", " إلى نظرة، لذا ") + (unsafe == 1 ? L::t("", "لم يُحدَّد") : L::t("", "لم تُحدَّد")) +
               L::t("", ". وتم التحقق من كل ما عداها: عمله محفوظ في Git، أو تعيد أداته إنشاءه.");
    return std::to_string(unsafe) + " " + (unsafe == 1 ? "item needs" : "items need") + " a look, so " +
           (unsafe == 1 ? "it's" : "they're") +
           " unticked. Everything else was checked: its work is saved in Git, or its tool makes it again.";
}

// With nothing ticked the button states that instead of offering an action, and `bytes` is
// ignored.
std::string trashDeleteButton(std::size_t ticked, std::int64_t bytes) {
    if (ticked == 0) return L::t("Nothing ticked", "لا شيء محدد");
    const std::string n = num(ticked);
    return L::t("Delete " + n + " for Good · free ", "احذف " + n + " نهائيًا · أفرغ ") + Bytes::text(bytes);
}

// Three ticked and two kept read "3 ticked to delete, 2 kept in the Trash"; with none kept the
// second half goes.
std::string trashSummary(std::size_t ticked, std::size_t kept) {
    const std::string n = num(ticked), k = num(kept);
    std::string text = L::t(n + " ticked to delete", n + " محدد للحذف");
    if (kept >= 1) text += L::t(", " + k + " kept in the Trash", "، " + k + " باقٍ في سلة المهملات");
    return text;
}

std::string dockerDetail(std::int64_t buildCache) {
    // The full stop opens the last piece, so the build cache clause can be left out without
    // breaking the sentence.
    return L::t("Images no container uses", "صور لا تستخدمها أي حاوية") +
           (buildCache >= 1 ? L::t(", and Docker's build cache", "، وذاكرة البناء المؤقتة في Docker") : std::string()) +
           L::t(". Docker downloads or builds them again when they're needed.", ". يعيد Docker تنزيلها أو بناءها عند الحاجة.");
}

std::string dockerButton(std::int64_t total) { return L::t("Clear ", "امسح ") + Bytes::text(total); }

std::string dockerFreed(std::int64_t freed) { return L::t("Docker freed ", "أفرغ Docker ") + Bytes::text(freed) + "."; }

// Never below zero: if Docker's use grew from 500 to 700 bytes in the meantime, the answer is 0
// and not -200.
std::int64_t dockerFreedBytes(std::int64_t before, std::optional<std::int64_t> after) {
    return std::max<std::int64_t>(0, before - after.value_or(0));
}

}  // namespace Words
