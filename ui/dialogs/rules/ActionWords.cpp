/*
 * Turns counts, byte sizes and names into finished sentences, in English and Arabic. Each
 * L::format call carries a template for both languages and one list of values, and a value may be
 * used by only one of them. How a value enters matters: amount() for counts, size() for bytes,
 * L::name() for a raw name, names() for a list of them, and made() for text already in the
 * interface language. Longer messages start with one sentence and append others as they apply,
 * each bringing its own leading space. Nothing is kept between calls.
 */
#include "ui/dialogs/rules/ActionWords.h"

#include "language/L.h"
#include "projects/Bytes.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace ActionWords {

namespace {

// Signed, so that a container's size can go to L::count and be compared with 1 in the same way as
// the other counts.
std::int64_t counted(std::size_t n) { return static_cast<std::int64_t>(n); }

// A count in the language's digits, written ungrouped as these sentences
// always have been.
template <typename N>
L::Value amount(N n) {
    return L::word(std::to_string(n));
}

// Puts `by` between the parts only: "a" and "b" with ", " give "a, b", a single part comes back
// unchanged and an empty list gives an empty string. The parts must be finished text, since
// nothing is isolated or translated here.
std::string joined(const std::vector<std::string>& parts, const std::string& by) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? by : "") + parts[i];
    return out;
}

// "app/config/.env" gives ".env", and a name without a slash comes back whole. A path that ends in
// a slash gives an empty string, so a folder has to come without one.
std::string lastComponent(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Text already made in the interface language (a title, a reason, a list of
// names already isolated): it goes into the sentence as it is, so the names
// inside keep their own digits.
L::Value made(std::string text) { return L::Value{std::move(text), true, false}; }

// Carries its own space, so joined() needs nothing added between the parts.
std::string comma() { return L::t(", ", "، "); }

// Names listed inside a sentence: each keeps its own characters and
// direction, the commas are the language's.
L::Value names(const std::vector<std::string>& list, std::size_t limit = std::numeric_limits<std::size_t>::max()) {
    // Names past the limit are dropped without a sign; a caller that sets one has to say "and
    // more" itself, as unsafeItems() does. Isolating comes before joining, so that each name is
    // isolated alone and not the list as a whole.
    std::vector<std::string> isolated;
    for (std::size_t i = 0; i < list.size() && i < limit; ++i) isolated.push_back(L::isolate(list[i]));
    return made(joined(isolated, comma()));
}

// Goes in as words of the language, as a count does, and not as a name that keeps its own digits.
L::Value size(std::int64_t bytes) { return L::word(Bytes::text(bytes)); }

}  // namespace

// The first sentence is there even when nothing came back; the other two depend on their lists.
// With 3 restored, 1 gone and none blocked it reads "Put 3 items back from the Trash. 1 had
// already been emptied from the Trash."
std::string undoMessage(const Journal::UndoOutcome& r) {
    const auto restored = std::max(r.restored, 0);
    // English picks its singular by choosing a template, and only the Arabic template holds
    // {items}, so the two English forms given to L::count are empty. The Arabic ones are the noun
    // for one, for two, for a few and for larger numbers. Other sentences below follow the same
    // pattern.
    std::string text = L::format(r.restored == 1 ? "Put 1 item back from the Trash." : "Put {n} items back from the Trash.",
                                 "أُعيد {items} من سلة المهملات.",
                                 {{"n", amount(restored)},
                                  {"items", L::word(L::count(r.restored, "", "", "عنصر واحد", "عنصران", "عناصر", "عنصرًا"))}});
    if (!r.gone.empty())
        text += L::format(" {n} had already been emptied from the Trash.", " {n} أُفرغت من سلة المهملات مسبقًا.",
                          {{"n", amount(counted(r.gone.size()))}});
    if (!r.blocked.empty())
        text += L::format(" {n} stayed in the Trash because something new is in their place.",
                          " {n} بقيت في سلة المهملات لأن شيئًا جديدًا حلّ مكانها.",
                          {{"n", amount(counted(r.blocked.size()))}});
    return text;
}

std::string undoTooltip(const std::optional<std::string>& title) {
    if (!title) return L::t("Nothing to undo", "لا شيء للتراجع عنه");
    // The title was worded when its action was named, so it goes through made(); L::name() would
    // treat the whole phrase as one raw name.
    return L::format("Undo {action}", "تراجع عن {action}", {{"action", made(*title)}});
}

std::string archiveTitle(const std::string& name) { return L::format("Archive {name}", "أرشف {name}", {{"name", L::name(name)}}); }

// The size is mentioned from 1 byte up. At 0 or below a second full sentence without {size} is
// used, so the text doesn't claim to leave out nothing. SHA-256 goes in as a name to keep its
// digits as they are in Arabic too.
std::string archiveDetail(std::int64_t clutterSize) {
    if (clutterSize >= 1)
        return L::format("A zip without its rebuildable folders (leaving out {size}), unpacked again and checked file by file "
                         "with {check} before anything else happens.",
                         "ملف zip دون مجلداته التي يمكن بناؤها مجددًا (يُستثنى {size})، يُفك مجددًا ويُفحص ملفًا ملفًا "
                         "باستخدام {check} قبل أي خطوة أخرى.",
                         {{"size", size(clutterSize)}, {"check", L::name("SHA-256")}});
    return L::format("A zip without its rebuildable folders, unpacked again and checked file by file with {check} before "
                     "anything else happens.",
                     "ملف zip دون مجلداته التي يمكن بناؤها مجددًا، يُفك مجددًا ويُفحص ملفًا ملفًا باستخدام {check} قبل أي خطوة أخرى.",
                     {{"check", L::name("SHA-256")}});
}

// Counts below 1 are left out of the sentence. For a project called app, 2 unpushed and 1
// uncommitted give "app has 2 commits that aren't pushed and 1 change that isn't committed",
// followed by what this means for the Trash.
std::string localOnlyWarning(const std::string& name, int unpushed, int uncommitted) {
    std::vector<std::string> parts;
    if (unpushed >= 1)
        parts.push_back(unpushed == 1 ? L::t("1 commit that isn't pushed", "إيداع واحد غير مرفوع")
                                      : L::format("{n} commits that aren't pushed", "إيداعات غير مرفوعة ({n})",
                                                  {{"n", amount(unpushed)}}));
    if (uncommitted >= 1)
        parts.push_back(uncommitted == 1 ? L::t("1 change that isn't committed", "تغيير واحد غير مودع")
                                         : L::format("{n} changes that aren't committed", "تغييرات غير مودعة ({n})",
                                                     {{"n", amount(uncommitted)}}));
    // Work counted nowhere else (only the backup copy lags behind) still
    // keeps the project out of the Trash; say so plainly.
    if (parts.empty())
        return L::format("{name} has work that exists only on this computer. It will be in the archive, but the project can't be "
                         "moved to the Trash until that work is saved elsewhere.",
                         "في {name} عمل موجود على هذا الحاسوب فقط. سيكون في الأرشيف، لكن لا يمكن نقل المشروع إلى سلة المهملات "
                         "حتى يُحفظ في مكان آخر.",
                         {{"name", L::name(name)}});
    // At most two parts get here, so one "and" is enough and no comma is needed. The Arabic "and"
    // has a space only before it because it is written joined to the next word.
    return L::format("{name} has {work}. That work exists only on this computer. It will be in the archive, but the project "
                     "can't be moved to the Trash until it's pushed and committed.",
                     "في {name} {work}. هذا العمل موجود على هذا الحاسوب فقط. سيكون في الأرشيف، لكن لا يمكن نقل المشروع إلى "
                     "سلة المهملات حتى يُودع ويُرفع.",
                     {{"name", L::name(name)}, {"work", made(joined(parts, L::t(" and ", " و")))}});
}

// The caller must already know that there is no other copy: with hasGit true the sentence states
// outright that the history has no remote, and nothing here checks it.
std::string noCopyWarning(bool hasGit) {
    return hasGit ? L::t("This history has no remote, so the archive will be its only other copy. Keep it somewhere safe, such as a cloud drive.",
                         "ليس لهذا السجل مستودع بعيد، فسيكون الأرشيف نسخته الأخرى الوحيدة. احفظه في مكان آمن، مثل خدمة تخزين سحابية.")
                  : L::t("This project has no Git history and no other copy. Keep the archive somewhere safe, such as a cloud drive.",
                         "ليس لهذا المشروع سجل Git ولا نسخة أخرى. احفظ الأرشيف في مكان آمن، مثل خدمة تخزين سحابية.");
}

std::string secretsTitle(const std::vector<std::string>& secrets) {
    if (secrets.empty())
        return L::format("Include secret files such as {file} (none found)", "ضمّن الملفات السرية مثل {file} (لم يُعثر على شيء)",
                         {{"file", L::name(".env")}});
    std::vector<std::string> files;
    for (std::size_t i = 0; i < secrets.size() && i < 3; ++i) files.push_back(lastComponent(secrets[i]));
    // Starting at four keeps the count of the rest at 1 or more, and the unsigned subtraction from
    // wrapping.
    if (secrets.size() >= 4)
        return L::format("Include secret files: {files} and {n} more", "ضمّن الملفات السرية: {files} و{n} غيرها",
                         {{"files", names(files)}, {"n", amount(counted(secrets.size() - 3))}});
    return L::format("Include secret files: {files}", "ضمّن الملفات السرية: {files}", {{"files", names(files)}});
}

// After the first sentence come the folders left out, the secrets left out and the Trash, in that
// order and only where they apply. With no clutter, 2 secrets and trashed true the ending is "
// Left out 2 secret files. The original is in the Trash."
std::string archivedDetail(int checked, const std::string& place, const std::string& zipName, std::int64_t zipSize,
                           std::int64_t leftOutClutter, std::size_t leftOutSecrets, bool trashed) {
    std::string text = L::format("{n} files match the original. Saved to {place} as {zip}, {size}.",
                                 "يطابق الأصلَ {files}. حُفظ في {place} باسم {zip}، {size}.",
                                 {{"n", amount(checked)},
                                  {"files", L::word(L::count(checked, "", "", "ملف واحد", "ملفان", "ملفات", "ملفًا"))},
                                  {"place", L::name(place)},
                                  {"zip", L::name(zipName)},
                                  {"size", size(zipSize)}});
    if (leftOutClutter > 0)
        text += L::format(" Left out {size} of rebuildable folders.", " استُثني {size} من المجلدات التي يمكن بناؤها مجددًا.",
                          {{"size", size(leftOutClutter)}});
    // One secret file has a fixed sentence of its own. At 0 neither branch runs and secrets go
    // unmentioned.
    if (leftOutSecrets == 1) text += L::t(" Left out 1 secret file.", " استُثني ملف سري واحد.");
    else if (leftOutSecrets >= 2)
        text += L::format(" Left out {n} secret files.", " استُثنيت ملفات سرية: {n}.", {{"n", amount(counted(leftOutSecrets))}});
    if (trashed) text += L::t(" The original is in the Trash.", " الأصل في سلة المهملات.");
    return text;
}

// Noun, verb and "its" or "their" all change with the number, so English has two whole sentences.
// Meant for 1 secret or more; with 0 there is nothing to ask about.
std::string secretsOnlyInTrash(std::size_t secrets) {
    const auto n = counted(secrets);
    return L::format(secrets == 1 ? "1 secret file stays out of the archive. With the original in the Trash, the Trash would hold its only copy."
                                  : "{n} secret files stay out of the archive. With the original in the Trash, the Trash would hold their only copy.",
                     "تبقى {files} خارج الأرشيف. وإذا نُقل الأصل إلى سلة المهملات، تصبح السلة مكان نسختها الوحيدة.",
                     {{"n", amount(n)},
                      {"files", L::word(L::count(n, "", "", "ملف سري واحد", "ملفان سريان", "ملفات سرية", "ملفًا سريًا"))}});
}

// Unlike most sentences here, the English template uses {projects} too, so L::count is given
// English forms as well.
std::string backUpDetail(std::size_t projects) {
    const auto n = counted(projects);
    return L::format("Every branch and tag of {projects}, saved as Git bundles that Git checks, with a note on how to restore "
                     "them. Changes that aren't committed aren't included.",
                     "كل فرع ووسم في {projects}، محفوظة كحزم Git يفحصها Git، مع ملاحظة عن طريقة استعادتها. لا تُضمَّن "
                     "التغييرات غير المودعة.",
                     {{"projects", L::word(L::count(n, "project", "projects", "مشروع واحد", "مشروعان", "مشاريع", "مشروعًا"))}});
}

// The count is of bundles saved, not of projects asked for; those skipped follow in a second
// sentence with their reasons. Only the last part of the folder's path is shown, next to the place
// it is in.
std::string backedUpDetail(const GitBackup::Outcome& result, const std::string& place) {
    const auto n = counted(result.saved.size());
    std::string text = L::format(n == 1 ? "1 bundle saved to {place} in {folder}, each checked by Git. {note} is next to them."
                                        : "{n} bundles saved to {place} in {folder}, each checked by Git. {note} is next to them.",
                                 "حُفظت {bundles} في {place} داخل {folder}، وفحص Git كل واحدة منها. الملف {note} بجانبها.",
                                 {{"n", amount(n)},
                                  {"bundles", L::word(L::count(n, "", "", "حزمة واحدة", "حزمتان", "حزم", "حزمة"))},
                                  {"place", L::name(place)},
                                  {"folder", L::name(lastComponent(result.folder))},
                                  {"note", L::name("How to restore.txt")}});
    if (!result.skipped.empty()) {
        std::vector<std::string> parts;
        for (const auto& s : result.skipped) {
            // A copy, because result is const and the lower-casing works in place. The lambda
            // takes unsigned char since std::tolower is undefined for negative values other than
            // EOF, and the bytes of Arabic text in UTF-8 can be negative as plain char.
            std::string reason = s.reason;
            // Lower-casing touches ASCII letters only: Arabic has no case.
            std::transform(reason.begin(), reason.end(), reason.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            parts.push_back(L::format("{name} ({reason})", "{name} ({reason})", {{"name", L::name(s.name)}, {"reason", made(reason)}}));
        }
        // Each part already has its name wrapped by L::name(), so the joined list goes in through
        // made() and isn't treated as a name again.
        text += L::format(" Not saved: {projects}.", " لم يُحفظ: {projects}.", {{"projects", made(joined(parts, comma()))}});
    }
    return text;
}

std::string backUpBar(std::size_t projects) {
    const auto n = counted(projects);
    return L::format(n == 1 ? "Backing up 1 project" : "Backing up {n} projects", "نسخ احتياطي: {projects}",
                     {{"n", amount(n)},
                      {"projects", L::word(L::count(n, "", "", "مشروع واحد", "مشروعان", "مشاريع", "مشروعًا"))}});
}

std::string tidyTitle(const std::string& name) {
    return L::format("Tidy {name} safely?", "رتّب {name} بأمان؟", {{"name", L::name(name)}});
}

// The steps must be in the interface language already, as made() inserts them unchanged. Call it
// with at least one step: an empty list would leave a gap after "You ticked".
std::string tidyWarning(const std::vector<std::string>& notInDoAll) {
    return L::format("You ticked {steps}. That may update the live site or app. The rest is safe. Anything removed goes to "
                     "the Trash, with Undo.",
                     "اخترت {steps}. قد يحدّث ذلك الموقع أو التطبيق المنشور. الباقي آمن. كل ما يُزال يذهب إلى سلة المهملات، "
                     "مع إمكانية التراجع.",
                     {{"steps", made(joined(notInDoAll, comma()))}});
}

std::string doAllButton(std::size_t steps) {
    return L::format("Do all {n} steps", "نفّذ الخطوات كلها ({n})", {{"n", amount(counted(steps))}});
}

// Reports the three outcomes in a fixed order: all saved branches in one sentence, all refused
// ones in another, then one sentence for each failure with its reason. If all three are empty,
// words is empty too.
Pushed pushWords(const GitActions::PushOutcome& result, const GitActions::PushPlan& plan) {
    std::vector<std::string> pieces;
    if (!result.pushed.empty())
        pieces.push_back(L::format("Saved to {address}: {branches}.", "حُفظ في {address}: {branches}.",
                                   {{"address", L::name(plan.remoteAddress)}, {"branches", names(result.pushed)}}));
    if (!result.refused.empty())
        pieces.push_back(L::format("Left alone, because the online copy already has newer work: {branches}. Nothing was overwritten.",
                                   "تُرك كما هو لأن النسخة على الإنترنت فيها عمل أحدث: {branches}. لم يُستبدل شيء.",
                                   {{"branches", names(result.refused)}}));
    for (const auto& [branch, reason] : result.failed)
        pieces.push_back(L::format("{branch} wasn't saved. {reason}", "لم يُحفظ {branch}. {reason}",
                                   {{"branch", L::name(branch)}, {"reason", made(reason)}}));
    // One pushed branch is enough for saved to be true. With main pushed and dev refused it is
    // true, and words still tells of both, so a caller must not read it as "everything went up".
    return {!result.pushed.empty(), joined(pieces, " ")};
}

std::string deleteTitle(std::int64_t total) {
    return L::format("Delete {size} for good?", "احذف {size} نهائيًا؟", {{"size", size(total)}});
}

namespace {

// Up to three names are listed in full; from four on, the first three and "and more". The count is
// still the full one, so five items read "5 items may hold work", followed by three names. Called
// only with a list that isn't empty.
std::string unsafeItems(const std::vector<std::string>& unsafe) {
    const auto n = counted(unsafe.size());
    const L::Value count = L::word(L::count(n, "", "", "عنصر واحد", "عنصران", "عناصر", "عنصرًا"));
    if (unsafe.size() >= 4)
        return L::format(n == 1 ? "1 item may hold work that's nowhere else: {items} and more."
                                : "{n} items may hold work that's nowhere else: {items} and more.",
                         "قد يحتوي {count} على عمل غير موجود في أي مكان آخر: {items} وغيرها.",
                         {{"n", amount(n)}, {"count", count}, {"items", names(unsafe, 3)}});
    return L::format(n == 1 ? "1 item may hold work that's nowhere else: {items}."
                            : "{n} items may hold work that's nowhere else: {items}.",
                     "قد يحتوي {count} على عمل غير موجود في أي مكان آخر: {items}.",
                     {{"n", amount(n)}, {"count", count}, {"items", names(unsafe)}});
}

}  // namespace

// A single item not marked safe replaces the wording that all were checked: with four safe items
// and one unsafe, only the unsafe one is counted and named. The closing sentence about whose items
// are deleted follows in each case.
std::string deleteDetail(const std::vector<TrashItem>& items) {
    std::vector<std::string> unsafe;
    for (const auto& item : items)
        if (!item.safe) unsafe.push_back(item.name());
    std::string text;
    if (!unsafe.empty())
        text = unsafeItems(unsafe);
    else if (items.size() == 1)
        text = L::t("This item was checked: the work in each is saved in Git, or its tool makes it again.",
                    "فُحص هذا العنصر: العمل في كلٍّ منها محفوظ في Git، أو تعيد أداته إنشاءه.");
    else
        text = L::format("These {n} items were checked: the work in each is saved in Git, or its tool makes it again.",
                         "فُحصت هذه العناصر ({n}): العمل في كلٍّ منها محفوظ في Git، أو تعيد أداته إنشاءه.",
                         {{"n", amount(counted(items.size()))}});
    return text + L::t(" Only Ostrel Zoru's own items in the Trash are deleted.",
                       " لا يُحذف من سلة المهملات إلا عناصر Ostrel Zoru نفسه.");
}

// `deleted` only decides which message is used and isn't shown; `freed` appears only if something
// was deleted. With 3 deleted and 1 skipped, the size comes first and then " 1 left alone" with
// the possible reasons.
std::string deletedToast(std::int64_t freed, std::size_t deleted, std::size_t skipped) {
    const L::Value n = amount(counted(skipped));
    // Nothing deleted is not a success, whatever the sizes say.
    if (deleted == 0)
        return L::format("Nothing was deleted. {n} left alone: not in a Trash, or no longer Ostrel Zoru's.",
                         "لم يُحذف شيء. تُرك {n} كما هو: ليس في سلة المهملات، أو لم يعد يخص Ostrel Zoru.", {{"n", n}});
    std::string text = L::format("Deleted {size} for good. That space is free now.",
                                 "حُذف {size} نهائيًا. أصبحت هذه المساحة فارغة الآن.", {{"size", size(freed)}});
    if (skipped > 0)
        text += L::format(" {n} left alone: not in a Trash, or no longer Ostrel Zoru's.",
                          " تُرك {n} كما هو: ليس في سلة المهملات، أو لم يعد يخص Ostrel Zoru.", {{"n", n}});
    return text;
}

std::string trashHeadline(std::int64_t total) {
    return L::format("{size} in the Trash", "{size} في سلة المهملات", {{"size", size(total)}});
}

// TrashReviewView::show() passes the number of items not marked safe, the same ones it leaves
// unticked. If that starting rule changes, these sentences must change with it.
std::string trashExplanation(std::size_t unsafe) {
    if (unsafe == 0)
        return L::t("Every item was checked: its work is saved in Git, or its tool makes it again. Untick anything you'd rather keep, or put it back.",
                    "تم التحقق من كل عنصر: عمله محفوظ في Git، أو تعيد أداته إنشاءه. ألغِ تحديد ما تفضّل إبقاءه، أو أعده إلى مكانه.");
    const auto n = counted(unsafe);
    // The Arabic forms include the verb "needs" as well as the noun, because it changes with the
    // number too; the template goes on right after it.
    const L::Value items = L::word(L::count(n, "", "", "عنصر واحد يحتاج", "عنصران يحتاجان", "عناصر تحتاج", "عنصرًا يحتاج"));
    if (unsafe == 1)
        return L::format("1 item needs a look, so it's unticked. Everything else was checked: its work is saved in Git, or "
                         "its tool makes it again.",
                         "{items} إلى نظرة، لذا لم يُحدَّد. وتم التحقق من كل ما عداها: عمله محفوظ في Git، أو تعيد أداته إنشاءه.",
                         {{"items", items}});
    return L::format("{n} items need a look, so they're unticked. Everything else was checked: its work is saved in Git, or "
                     "its tool makes it again.",
                     "{items} إلى نظرة، لذا لم تُحدَّد. وتم التحقق من كل ما عداها: عمله محفوظ في Git، أو تعيد أداته إنشاءه.",
                     {{"n", amount(n)}, {"items", items}});
}

// With nothing ticked the bytes are ignored and the title says so, while
// TrashReviewView::refreshButton() disables the button.
std::string trashDeleteButton(std::size_t ticked, std::int64_t bytes) {
    if (ticked == 0) return L::t("Nothing ticked", "لا شيء محدد");
    return L::format("Delete {n} for Good · free {size}", "احذف {n} نهائيًا • أفرغ {size}",
                     {{"n", amount(counted(ticked))}, {"size", size(bytes)}});
}

// 2 ticked and 1 kept read "2 ticked to delete, 1 kept in the Trash"; with 0 kept the second half
// is dropped.
std::string trashSummary(std::size_t ticked, std::size_t kept) {
    if (kept >= 1)
        return L::format("{n} ticked to delete, {k} kept in the Trash", "{n} محدد للحذف، {k} باقٍ في سلة المهملات",
                         {{"n", amount(counted(ticked))}, {"k", amount(counted(kept))}});
    return L::format("{n} ticked to delete", "{n} محدد للحذف", {{"n", amount(counted(ticked))}});
}

// Build cache is mentioned only from 1 byte up. The sentence added after it fits both cases, since
// "them" can stand for the images alone.
std::string dockerDetail(std::int64_t buildCache) {
    const std::string what = buildCache >= 1
                                 ? L::t("Images no container uses, and Docker's build cache.",
                                        "صور لا تستخدمها أي حاوية، وذاكرة البناء المؤقتة في Docker.")
                                 : L::t("Images no container uses.", "صور لا تستخدمها أي حاوية.");
    return what + L::t(" Docker downloads or builds them again when they're needed.", " يعيد Docker تنزيلها أو بناءها عند الحاجة.");
}

std::string dockerButton(std::int64_t total) { return L::format("Clear {size}", "امسح {size}", {{"size", size(total)}}); }

std::string dockerFreed(std::int64_t freed) {
    return L::format("Docker freed {size}.", "أفرغ Docker {size}.", {{"size", size(freed)}});
}

// 500 before and 200 after give 300. If the total grew to 700 meanwhile, the result is 0 and not
// -200. An absent `after` counts as 0, so the whole of `before` is taken as freed.
std::int64_t dockerFreedBytes(std::int64_t before, std::optional<std::int64_t> after) {
    return std::max<std::int64_t>(0, before - after.value_or(0));
}

}  // namespace ActionWords
