/*
 * Turns one project into the widgets of the detail pane's page. The constructor settles what needs
 * no view (plan, list of sections, Markdown, footer); addNext then walks that list, each section
 * method appends its widgets to views_, and addNext moves the new ones into the page's column.
 * Texts and choices of what to show come largely from Page and Report, ticks and choices from the
 * pane's state_. Click handlers hold the pane and not this builder, because the pane drops the
 * builder once the page is whole while the buttons live on.
 */
#include "ui/detail/DetailPage.h"

#include "ui/detail/DetailPanel.h"
#include "ui/detail/PaneParts.h"
#include "ui/kit/Kit.h"
#include "ui/text/PageText.h"
#include "ui/text/ReportText.h"
#include "ui/views/KindIcon.h"
#include "ui/views/Theme.h"
#include "ui/views/rules/ViewRules.h"

#include "language/L.h"
#include "projects/Bytes.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using PaneParts::inCard;
using PaneParts::text;

namespace {

// The stretch between the two groups takes all spare width, so leading widgets keep to one edge
// and trailing ones to the other. With no trailing widgets it keeps a lone link from being spread
// across the row.
QWidget* stretchedRow(const std::vector<QWidget*>& leading, const std::vector<QWidget*>& trailing, int spacing) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(spacing);
    for (auto* w : leading) h->addWidget(w);
    h->addStretch(1);
    for (auto* w : trailing) h->addWidget(w);
    return row;
}

}  // namespace

// The order of steps matters: the number of plan steps goes into the choice of sections, and the
// footer reads both the plan and the state. Nothing visible is made here except the empty page.
DetailPage::DetailPage(DetailPanel& pane, const Project& p) : pane_(pane), project_(p) {
    const bool hasReport = pane_.report.has_value();
    // Cleared first, so an Xcode cache or a project whose report is not there yet ends with an
    // empty plan rather than the previous page's steps.
    pane_.planSteps_.clear();
    if (!p.isXcodeCache && hasReport)
        pane_.planSteps_ = Advice::plan(p, &pane_.report->map, pane_.report->push, pane_.report->switchPlan);
    // The state is told of the plan, even an empty one, before refreshFooter asks it which steps
    // are chosen.
    pane_.state_.planBuilt(p.id(), pane_.planSteps_);
    // One empty slot per clutter folder, so clutterRow can write by index. A slot left empty means
    // there is no command, and copyPressed ignores it.
    pane_.commands_.assign(p.clutter.size(), std::string());
    sections_ = Page::sections(p, hasReport, pane_.planSteps_.size());
    // The report is dereferenced here and in impactReport without a check, so Page::sections must
    // list that section only when hasReport is true.
    const bool reported = std::find(sections_.begin(), sections_.end(), Page::Section::impactReport) != sections_.end();
    pane_.reportMarkdown_ = reported ? ImpactReport::markdown(*pane_.report, p) : std::string();
    pane_.refreshFooter();

    // Made without a parent. The pane takes the page over in DetailPanel::place, and dropping the
    // builder leaves it standing.
    page_ = new QWidget;
    column_ = new QVBoxLayout(page_);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
}

// Remembers how many views there were and returns only those made by this call. A section may make
// none, as busy does without a line to show, so an empty answer does not mean the page is
// finished: callers loop on done().
std::vector<QWidget*> DetailPage::addNext() {
    if (done()) return {};
    const std::size_t first = views_.size();
    if (next_ == 0) {
        // The sections that belong to the first call. The loop below stops at the first one
        // outside this set: with header, facts, clutter, productionMap, duplicates, the first call
        // adds three sections, and the next two calls add one each.
        const auto onTop = [](Page::Section s) {
            return s == Page::Section::header || s == Page::Section::facts || s == Page::Section::plan ||
                   s == Page::Section::gitCheckup || s == Page::Section::clutter || s == Page::Section::lean;
        };
        do add(sections_[next_++]);
        while (!done() && onTop(sections_[next_]));
    } else {
        add(sections_[next_++]);
    }
    // placed_ lasts from call to call, so a page built in parts gets the same gaps as one built in
    // one go.
    for (; placed_ < views_.size(); ++placed_) {
        // No gap above the first view, OTSpace::m above the second and third, and 10 above each
        // later one: placed_ 1 and 2 give 0 and 1, both under 2, while placed_ 3 gives 2.
        if (placed_ > 0) column_->addSpacing(placed_ - 1 < 2 ? static_cast<int>(OTSpace::m) : 10);
        column_->addWidget(views_[placed_]);
    }
    return {views_.begin() + static_cast<std::ptrdiff_t>(first), views_.end()};
}

// Sections only append to views_ and leave the column to addNext. A new section needs a case here,
// or it adds nothing.
void DetailPage::add(Page::Section section) {
    const Project& p = project_;
    switch (section) {
        case Page::Section::header: header(p); break;
        case Page::Section::facts: facts(p); break;
        case Page::Section::plan: plan(p); break;
        case Page::Section::gitCheckup: gitCheckup(p); break;
        case Page::Section::clutter: clutter(p); break;
        case Page::Section::lean: views_.push_back(PaneParts::statusLine(Page::leanLine())); break;
        case Page::Section::busyWorktrees: busy(p); break;
        case Page::Section::productionMap: productionMap(p); break;
        case Page::Section::impactReport: impactReport(p); break;
        case Page::Section::duplicates: duplicates(p); break;
        case Page::Section::safekeeping: safekeeping(p); break;
    }
}

void DetailPage::header(const Project& p) {
    auto* icon = new KindIcon(p.mainKind(), 36, Page::iconSymbol(p));
    auto* subtitle = PaneParts::pathLine(Page::pathLine(p), OTType::mono(11), Ink::text3);
    auto* reveal = new OTIconButton(u"folder"_s, qs(L::t("Show in Files", "إظهار في الملفات")), 28);
    reveal->setToolTip(reveal->accessibleName());
    // The pane is also the connection's context object, so Qt drops the connection when the pane
    // is destroyed.
    QObject::connect(reveal, &QAbstractButton::clicked, &pane_, [pane = &pane_] { pane->revealPressed(); });
    views_.push_back(PaneParts::headerRow(icon, p.name(), subtitle, reveal));
}

// The time is taken while the section is built, so whatever the strip works out from it stands
// until the page is built again.
void DetailPage::facts(const Project& p) { views_.push_back(PaneParts::factStrip(Page::facts(p, platform::Clock::now()))); }

void DetailPage::plan(const Project&) {
    views_.push_back(PaneParts::sectionHead(L::t("Suggested, in order", "مقترح، بالترتيب")));
    // Cards are made by position, because the tick box hands that position back to stepTicked,
    // which looks the step up in the same planSteps_.
    for (std::size_t i = 0; i < pane_.planSteps_.size(); ++i) views_.push_back(stepCard(i));
    auto* why = PaneParts::link(L::t("Why is this safe?", "لماذا هذا آمن؟"), u"checkmark.shield"_s);
    QObject::connect(why, &QAbstractButton::clicked, &pane_, [pane = &pane_] {
        // The callback is looked up at the click, so one set after the page was built still works,
        // and an unset one does nothing.
        if (pane->onWhySafe) pane->onWhySafe();
    });
    views_.push_back(stretchedRow({why}, {}, 0));
}

// The index must lie within planSteps_. The card is a row: a mark or tick box, then a column of
// title with amount, explanation and safety line.
QWidget* DetailPage::stepCard(std::size_t index) {
    const PlanStep& step = pane_.planSteps_[index];
    const Page::StepCard card = Page::stepCard(step);
    // Each kind of card must set this, since it is added to the row below unchecked.
    QWidget* leading = nullptr;
    switch (card.leading) {
        case Page::StepCard::Leading::note: leading = UI::symbol(u"info.circle"_s, Ink::text3, 15); break;
        case Page::StepCard::Leading::waiting: leading = UI::symbol(u"hourglass"_s, Ink::warn, 15); break;
        case Page::StepCard::Leading::tick:
            // The tick is read from the pane's state, which outlives the page, so a page rebuilt
            // at a new width can show it again. The handler keeps the index and not the step,
            // whose storage goes when the next plan is filled in.
            leading = PaneParts::tickBox(pane_.state_.isTicked(step), step.title,
                                         [pane = &pane_, index](bool on) { pane->stepTicked(index, on); });
            break;
    }
    auto* title = text(card.title, OTType::bodyStrong(), Ink::text);
    std::vector<QWidget*> trailing;
    if (!card.amount.empty()) {
        auto* amount = text(card.amount, OTType::number(12, QFont::Medium), card.amountInk);
        // The amount stays on one line; the title, which has the stretch, gives way and wraps
        // instead.
        amount->setWordWrap(false);
        trailing.push_back(amount);
    }
    auto* head = new QWidget;
    auto* h = new QHBoxLayout(head);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(static_cast<int>(OTSpace::s));
    h->addWidget(title, 1);
    for (auto* w : trailing) h->addWidget(w, 0, Qt::AlignTop);
    auto* what = text(card.what, OTType::system(12), Ink::text2);
    auto* safety = new QWidget;
    auto* s = new QHBoxLayout(safety);
    s->setContentsMargins(0, 0, 0, 0);
    s->setSpacing(4);
    s->addWidget(UI::symbol(qs(card.safetySymbol), card.safetySymbolInk, 10), 0, Qt::AlignTop);
    s->addWidget(text(card.safety, OTType::system(11), card.safetyInk), 1);
    auto* body = UI::column({head, what, safety}, 3, UI::Across::full);

    // The pen is 1 wide and centred on its path, so the rectangle is drawn half a unit inside: on
    // a box 100 wide the left stroke covers 0 to 1 and the right 99 to 100. Along the bare bounds,
    // half of it would be cut off. Colours are asked for at each paint.
    auto* box = new OTPaintedView([](QPainter& p, const QRectF& bounds) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(OT::line().now(), 1));
        p.setBrush(OT::sunken().now());
        p.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), OTRadius::small, OTRadius::small);
    });
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    row->addWidget(leading, 0, Qt::AlignTop);
    row->addWidget(body, 1);
    return box;
}

void DetailPage::gitCheckup(const Project& p) {
    QWidget* trailing = nullptr;
    // Without a badge the trailing widget stays null and the heading stands alone.
    if (const auto badge = Report::branchBadge(p)) trailing = PaneParts::badge(*badge);
    views_.push_back(PaneParts::sectionHead(L::t("Git check-up", "فحص Git"), trailing));
    std::vector<QWidget*> lines;
    for (const auto& line : Report::gitCheckup(p)) lines.push_back(PaneParts::statusLine(line));
    // All lines make one view, so they sit OTSpace::s apart; pushed singly, each would get the
    // page's own gap and its own turn in the pane's staggered entrance.
    auto* column = UI::column(lines, static_cast<int>(OTSpace::s), UI::Across::full);
    views_.push_back(column);
}

void DetailPage::clutter(const Project& p) {
    auto* total = text(Bytes::text(p.clutterSize()), OTType::number(12, QFont::Medium), Ink::text2);
    total->setWordWrap(false);
    views_.push_back(PaneParts::sectionHead(Page::clutterTitle(p), total));
    // Only the number of rows is used from this list. clutterRow takes the row itself from the
    // full list, so a shortened list must be the beginning of the full one, in the same order.
    const auto list = Page::clutterList(p, pane_.state_.showAllClutter, pane_.state_.chosen());
    auto* rows = new QWidget;
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (std::size_t i = 0; i < list.rows.size(); ++i) column->addWidget(clutterRow(p, i));
    if (list.more) {
        auto* label = text(*list.more, OTType::system(12), Ink::text2);
        auto* all = PaneParts::link(L::t("Show all", "اعرض الكل"));
        // This sets a flag in the state and shows the project anew, so the longer list comes with
        // a whole new page.
        QObject::connect(all, &QAbstractButton::clicked, &pane_, [pane = &pane_] { pane->showAllClutterPressed(); });
        auto* more = stretchedRow({label}, {all}, static_cast<int>(OTSpace::s));
        more->layout()->setContentsMargins(0, static_cast<int>(OTSpace::s), 0, static_cast<int>(OTSpace::s));
        column->addWidget(more);
    }
    views_.push_back(rows);

    auto* free = new OTButton(QString(), OTButton::Kind::secondary, OTButton::Size::regular, u"trash"_s);
    free->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QObject::connect(free, &QAbstractButton::clicked, &pane_, [pane = &pane_] { pane->freePressed(); });
    // The pane must have the button before the refresh, which returns at once without one. The
    // refresh gives the button its title and decides whether it is enabled.
    pane_.freeButton_ = free;
    pane_.refreshFreeButton();
    views_.push_back(free);
}

// `at` is a position in the full list, whatever the page shows at the moment.
QWidget* DetailPage::clutterRow(const Project& p, std::size_t at) {
    const auto list = Page::clutterList(p, true, {});
    const Page::ClutterRow& row = list.rows[at];
    // The choice is kept by folder and not by position. The handler copies the folder's name,
    // because the list that row points into is gone when this method returns.
    auto* box = PaneParts::tickBox(pane_.state_.isChosen(row.folder), row.accessibility,
                                   [pane = &pane_, folder = row.folder](bool on) { pane->folderTicked(folder, on); });
    box->setObjectName(qs(row.folder));
    auto* name = PaneParts::anywhere(L::isolate(row.name), OTType::bodyStrong(), Ink::text);
    auto* size = text(row.size, OTType::number(12, QFont::Medium), Ink::text2);
    size->setWordWrap(false);
    auto* first = new QWidget;
    auto* h = new QHBoxLayout(first);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    h->addWidget(box);
    h->addWidget(name, 1);
    h->addWidget(size);

    QWidget* second = nullptr;
    if (!row.rebuild.empty()) {
        // Stored under row.index, the number copyPressed is given below, and not under `at`. The
        // slot holds the bare command; L::isolate is applied only to the text on show.
        pane_.commands_[row.index] = row.rebuild;
        auto* copy = PaneParts::link(L::t("Copy", "انسخ"), u"doc.on.doc"_s);
        QObject::connect(copy, &QAbstractButton::clicked, &pane_, [pane = &pane_, i = row.index] { pane->copyPressed(i); });
        auto* command = PaneParts::anywhere(L::isolate(row.rebuild), OTType::mono(12), Ink::text2);
        second = new QWidget;
        auto* s = new QHBoxLayout(second);
        s->setContentsMargins(0, 0, 0, 0);
        s->setSpacing(static_cast<int>(OTSpace::s));
        s->addWidget(text(L::t("Rebuild with", "أعد البناء بـ"), OTType::system(11), Ink::text3));
        s->addWidget(command, 1);
        s->addWidget(copy);
    } else {
        second = text(row.note, OTType::system(11), Ink::text3);
    }
    auto* holder = new QWidget;
    auto* v = new QVBoxLayout(holder);
    v->setContentsMargins(0, 5, 0, 5);
    v->setSpacing(1);
    v->addWidget(first);
    // This layout serves only to set the second line in by 24 under the first.
    auto* indent = new QHBoxLayout;
    indent->setContentsMargins(24, 0, 0, 0);
    indent->addWidget(second);
    v->addLayout(indent);
    return holder;
}

void DetailPage::busy(const Project& p) {
    if (const auto line = Page::busyWorktrees(p)) views_.push_back(PaneParts::statusLine(*line));
}

void DetailPage::productionMap(const Project&) {
    auto* head = PaneParts::sectionHead(L::t("Production map", "خريطة الإنتاج"));
    // Set whether or not the report is there, so scrollToReport has a place to go while the map is
    // still being read. That method finishes the page first, since this section comes after the
    // first call.
    pane_.reportView_ = head;
    views_.push_back(head);
    if (!pane_.report) {
        views_.push_back(PaneParts::row({PaneParts::readingMark(16), text(Report::readingMap(), OTType::system(12), Ink::text2)},
                                        static_cast<int>(OTSpace::s), 1));
        return;
    }
    const auto map = Report::mapCard(pane_.report->map);
    std::vector<QWidget*> lines;
    lines.push_back(PaneParts::row({UI::symbol(u"lock.shield"_s, Ink::ok, 15), text(map.title, OTType::system(12, QFont::DemiBold))},
                                   static_cast<int>(OTSpace::s), 1));
    if (!map.liveBranches.empty()) {
        // The card below has a margin of OTSpace::l on the left and on the right, so its rows have
        // that much less than the pane's text width; a change to those margins must be made here
        // too. The width is fixed at building, and resizeEvent builds the page again when
        // Pane::rebuildsAt calls for it.
        const auto rows = PaneParts::badgeRows(map.liveLabel, map.liveBranches, map.reasons, pane_.textWidth() - 2 * OTSpace::l);
        lines.insert(lines.end(), rows.begin(), rows.end());
    }
    lines.push_back(text(map.deploys, OTType::system(12), Ink::text2));
    lines.push_back(text(map.files, OTType::system(12), Ink::text2));
    auto* column = UI::column(lines, static_cast<int>(OTSpace::s), UI::Across::full);
    views_.push_back(inCard(column, OTCard::Tone::panel, OTRadius::small,
                            QMargins(static_cast<int>(OTSpace::l), static_cast<int>(OTSpace::m), static_cast<int>(OTSpace::l),
                                     static_cast<int>(OTSpace::m))));
}

// Needs a report in the pane. The copy link takes the Markdown prepared by the constructor, not
// the text of the cards built here.
void DetailPage::impactReport(const Project&) {
    auto* copy = PaneParts::link(L::t("Copy report", "انسخ التقرير"), u"doc.on.doc"_s);
    QObject::connect(copy, &QAbstractButton::clicked, &pane_, [pane = &pane_] { pane->copyReportPressed(); });
    views_.push_back(PaneParts::sectionHead(L::t("Impact report", "تقرير الأثر"), copy));
    const auto& report = *pane_.report;
    for (const auto& r : report.recommendations) views_.push_back(PaneParts::recommendationCard(r));
    if (const auto line = Report::reportFooter(report)) views_.push_back(PaneParts::statusLine(*line));
}

void DetailPage::duplicates(const Project& p) {
    views_.push_back(PaneParts::sectionHead(L::t("Duplicates", "النسخ المكررة")));
    std::vector<QWidget*> lines;
    for (const auto& line : Report::duplicates(p)) lines.push_back(PaneParts::statusLine(line));
    // One view for all the lines, as in the Git check-up.
    auto* column = UI::column(lines, static_cast<int>(OTSpace::s), UI::Across::full);
    views_.push_back(column);
}

void DetailPage::safekeeping(const Project& p) {
    // Asked once, so the History button and the versions row appear together or not at all. An
    // unset callback counts as not installed.
    const bool versions = pane_.versionsInstalled && pane_.versionsInstalled();
    QWidget* trailing = nullptr;
    if (versions) {
        auto* history = new OTButton(qs(L::t("History…", "السجل…")), OTButton::Kind::quiet, OTButton::Size::small,
                                     u"clock.arrow.circlepath"_s);
        QObject::connect(history, &QAbstractButton::clicked, &pane_, [pane = &pane_] {
            // Checked at the click: by then the pane may hold no project. The handler passes the
            // pane's own copy, since p is only a reference for the time of building.
            if (pane->project_ && pane->onHistory) pane->onHistory(*pane->project_);
        });
        trailing = history;
    }
    views_.push_back(PaneParts::sectionHead(L::t("Keep it safe", "احفظه بأمان"), trailing));
    if (versions) versionsRow();
    const auto row = Report::archiveRow(p);
    views_.push_back(PaneParts::keepRow(u"shippingbox"_s, false, row.title, row.detail));

    auto* buttons = new QWidget;
    auto* h = new QHBoxLayout(buttons);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(static_cast<int>(OTSpace::s));
    auto* archive = new OTButton(qs(L::t("Archive…", "أرشف…")), OTButton::Kind::secondary, OTButton::Size::regular,
                                 u"archivebox"_s);
    QObject::connect(archive, &QAbstractButton::clicked, &pane_, [pane = &pane_] {
        if (pane->project_ && pane->onArchive) pane->onArchive(*pane->project_);
    });
    archive->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Both buttons have the same stretch and share the row evenly; without a Git history this one
    // fills it alone.
    h->addWidget(archive, 1);
    if (p.hasGit) {
        auto* backUp = new OTButton(qs(L::t("Back up history…", "انسخ السجل احتياطيًا…")), OTButton::Kind::secondary,
                                    OTButton::Size::regular, u"clock.arrow.circlepath"_s);
        QObject::connect(backUp, &QAbstractButton::clicked, &pane_, [pane = &pane_] {
            if (pane->project_ && pane->onBackUp) pane->onBackUp(*pane->project_);
        });
        backUp->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        h->addWidget(backUp, 1);
    }
    views_.push_back(buttons);
}

// ---- Versions -----------------------------------------------------------------
// The versions row waits for the folder's versions to be read; its column is
// the pane's versionsBox, which the reading's answer fills anew.
void DetailPage::versionsRow() {
    auto* row = PaneParts::keepRow(u"lock.shield"_s, false, L::t("Versions", "النسخ"),
                                   L::t("Reading…", "جارٍ القراءة…"));
    auto* box = UI::column({row}, static_cast<int>(OTSpace::s), UI::Across::full);
    // Handed over before versionsRowMade is called, so the pane already has the box when it hears
    // of the row. The row inside is a placeholder until the answer comes.
    pane_.versionsBox_ = box;
    pane_.versionsRowMade();
    views_.push_back(box);
}
