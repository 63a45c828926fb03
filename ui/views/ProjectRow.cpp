/*
 * Builds the list's rows, one kind for a project on disk and one for a GitHub repository, and the
 * header above them. ListRow does what both share: it takes cells from place, puts them in the
 * columns ListColumns works out, sets its minimum height from the tallest cell and paints
 * selection and hover. The subclasses make the cells, and a ProjectRow can be refilled with
 * another project through fill. Clicks and menu picks leave through onSelect and onAction; copying
 * a path, showing a folder and opening a web page are done here.
 */
#include "ui/views/ProjectRow.h"

#include "git/GitHub.h"
#include "language/L.h"
#include "language/PathText.h"
#include "ui/kit/OTMainMenu.h"
#include "ui/kit/OTMotion.h"
#include "ui/kit/OTSymbol.h"
#include "ui/kit/OTType.h"
#include "ui/text/RepoText.h"
#include "ui/views/Toast.h"
#include "ui/views/rules/RowCells.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QFileInfo>
#include <QHash>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
namespace C = ProjectRowCells;

namespace {

InkLabel* numberCell(const std::string& text, Ink ink, double size, QFont::Weight weight = QFont::Normal) {
    auto* l = UI::label(text, OTType::number(size, weight), ink);
    l->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    // A figure broken over two lines reads as two figures and makes the row taller.
    l->setWordWrap(false);
    return l;
}

QWidget* nameCell(QWidget* icon, InkLabel* title, InkLabel* subLabel) {
    // A label takes its side from its first letter: a Latin name would sit
    // away from its icon in an Arabic row.
    const Qt::Alignment leading = Qt::AlignAbsolute | (L::isArabic() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    title->setAlignment(leading);
    subLabel->setAlignment(leading);
    auto* cell = new QWidget;
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto* col = new QVBoxLayout;
    col->setSpacing(1);
    col->addWidget(title);
    col->addWidget(subLabel);
    row->addLayout(col, 1);
    return cell;
}

// A name or its line under it keeps one line and ends in "…" when the
// column is narrow, the whole in its tooltip: wrapped, a name like
// "storefront-web" made its row two lines taller, and a short window's
// list showed one row.
ElidedLabel* oneLine(const QFont& font, Ink ink, const std::string& text = {}) {
    auto* l = new ElidedLabel(ink);
    l->setFont(font);
    l->setTextFormat(Qt::PlainText);
    l->setFullText(qs(L::digits(text)));
    return l;
}

QWidget* nameCell(QWidget* icon, const std::string& name, const std::string& sub) {
    return nameCell(icon, oneLine(OTType::bodyStrong(), Ink::text, name), oneLine(OTType::small(), Ink::text3, sub));
}

QWidget* gitCell(DotView* dot, InkLabel* label) {
    auto* cell = UI::row({dot, label}, 6);
    // The stretch takes up spare width, keeping dot and text together at the leading side. The
    // cast holds only while UI::row lays its widgets out in a QHBoxLayout.
    static_cast<QHBoxLayout*>(cell->layout())->addStretch(1);
    return cell;
}

QWidget* gitCell(const C::Git& git) {
    return gitCell(new DotView(git.dot, 6), UI::label(git.text, OTType::label(), git.ink));
}

// A label's text as UI::label shows it.
void setText(InkLabel* label, const std::string& text) { label->setText(qs(L::digits(text))); }

// A row's action button that paints itself faded while the row is neither
// selected nor hovered. A graphics effect would do the same, but renders
// through an off-screen pixmap on every paint: with hundreds of rows that
// made drawing the list take seconds.
class FadingButton : public QToolButton {
public:
    void setFade(double fade) {
        // dimActions calls this on every hover and selection change, so an unchanged fade asks for
        // no repaint.
        if (fade_ == fade) return;
        fade_ = fade;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter p(this);
        p.setOpacity(fade_);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        p.drawComplexControl(QStyle::CC_ToolButton, option);
    }

private:
    double fade_ = 1.0;
};

QToolButton* iconButton(const QString& symbol, const std::string& label) {
    auto* b = new FadingButton;
    b->setAutoRaise(true);
    b->setFixedSize(26, 26);
    // Every row shows the same few icons: drawing them once keeps a long list quick to build.
    static QHash<QString, QIcon> drawn;
    const QColor tint = OT::text2().now();
    // The tint is part of the key: after a change of look the same symbol gets a new drawing
    // instead of the old colour. Entries are never removed, so the cache holds one icon per symbol
    // and tint used.
    const QString key = symbol + tint.name(QColor::HexArgb);
    auto it = drawn.find(key);
    if (it == drawn.end()) it = drawn.insert(key, QIcon(QPixmap::fromImage(OTSymbol::image(symbol, 14, OTSymbol::Weight::regular, tint, {}, 2))));
    b->setIcon(*it);
    b->setIconSize(QSize(14, 14));
    b->setAccessibleName(qs(label));
    b->setToolTip(qs(label));
    return b;
}

QWidget* actionsHolder(const std::vector<QToolButton*>& buttons) {
    auto* holder = new QWidget;
    auto* l = new QHBoxLayout(holder);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addStretch(1);
    for (auto* b : buttons) l->addWidget(b);
    holder->setFixedHeight(26);
    return holder;
}

}  // namespace

// --- ListRow ---

ListRow::ListRow(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_Hover);
    setMinimumHeight(50);
}

void ListRow::setSelected(bool selected) {
    selected_ = selected;
    dimActions();
    update();
}

void ListRow::setHovering(bool hovering) {
    hovering_ = hovering;
    dimActions();
    update();
}

// Brings the row's action buttons to its present opacity. FadingButton has no Q_OBJECT, so
// findChildren cannot search for it by type; it looks for QToolButton and dynamic_cast picks out
// the ones that can fade. Before actions_ is set there is nothing to dim.
void ListRow::dimActions() {
    if (!actions_) return;
    for (auto* button : actions_->findChildren<QToolButton*>()) {
        if (auto* fading = dynamic_cast<FadingButton*>(button)) fading->setFade(actionsOpacity());
    }
}

double ListRow::actionsOpacity() const { return selected_ || hovering_ ? 1.0 : 0.55; }

void ListRow::enterEvent(QEnterEvent*) { setHovering(true); }
void ListRow::leaveEvent(QEvent*) { setHovering(false); }

void ListRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (selected_) {
        p.fillRect(rect(), OT::accentSoft().in(this));
    } else if (hovering_) {
        p.fillRect(rect(), OT::hover().in(this));
    }
    // Mirrored, so the two-pixel strip sits at the leading edge in right-to-left too. It is
    // painted after the ground, which would cover it.
    if (selected_) p.fillRect(OTMirror::rect(this, QRect(0, 0, 2, height())), OT::accent().in(this));
    p.fillRect(0, height() - 1, width(), 1, OT::line().in(this));
}

// Column 0 is `first` and column i is cells[i - 1], so the order of `cells` must be that of the
// header's titles. The row becomes the parent of them all and so deletes them with itself.
void ListRow::place(QWidget* first, const std::vector<QWidget*>& cells) {
    first_ = first;
    cells_ = cells;
    first->setParent(this);
    for (auto* c : cells) c->setParent(this);
    layoutCells();
}

void ListRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutCells();
}

// The height the row needs at `rowWidth`: its tallest visible cell plus 16, and at least 50. A
// tallest cell of 30 gives 46 and so 50; one of 40 gives 56. Cells in columns of no width are
// skipped, as layoutCells hides them. Before place there are no cells, and the present minimum is
// returned.
int ListRow::heightFor(int rowWidth) const {
    if (!first_) return minimumHeight();
    const auto cols = ListColumns::columns(rowWidth, height(), OTMirror::isRightToLeft(this));
    int tallest = 0;
    for (std::size_t i = 0; i <= cells_.size(); ++i)
        if (cols[i].w > 0) tallest = std::max(tallest, cellHeight(i, static_cast<int>(cols[i].w)));
    return std::max(50, tallest + 16);
}

int ListRow::cellHeight(std::size_t i, int cellWidth) const {
    const QWidget* w = i == 0 ? first_ : cells_[i - 1];
    return w->hasHeightForWidth() ? w->heightForWidth(cellWidth) : w->sizeHint().height();
}

void ListRow::layoutCells() {
    if (!first_) return;
    const int wanted = heightFor(width());
    // A new minimum can make the parent lay out again, resize the row and come back here; the
    // comparison ends that round once the height has settled.
    if (minimumHeight() != wanted) setMinimumHeight(wanted);
    const auto cols = ListColumns::columns(width(), height(), OTMirror::isRightToLeft(this));
    for (std::size_t i = 0; i <= cells_.size(); ++i) {
        QWidget* w = i == 0 ? first_ : cells_[i - 1];
        const int cw = static_cast<int>(cols[i].w);
        // A column of width 0 has no room in this row, and its cell is hidden rather than
        // squeezed.
        w->setVisible(cw > 0);
        if (cw <= 0) continue;
        const int h = cellHeight(i, cw);
        // Centred: a cell 26 high in a row of 50 starts at y 12.
        w->setGeometry(static_cast<int>(cols[i].x), (height() - h) / 2, cw, h);
    }
}

namespace ListColumnsView {

// Titles over the rows' columns. Both take their places from ListColumns::columns, each at its own
// width, so they line up while bar and row are equally wide.
QWidget* header() {
    auto* bar = new FilledView(OT::panel(), edgeBottom);
    bar->setFixedHeight(30);
    auto label = [](const std::string& text, bool number) {
        const auto styled = OTType::overlineText(qs(text));
        auto* l = new InkLabel(styled.text, Ink::text3);
        l->setFont(styled.font);
        // A text column's title starts where its lines start, whatever its
        // own letters: Latin "GIT" would otherwise sit at the far side in Arabic.
        l->setAlignment(number ? Qt::AlignTrailing | Qt::AlignVCenter : UI::leading());
        return l;
    };
    // In the order of the rows' cells; the blank widget at the end stands over the actions column.
    std::vector<QWidget*> cells{label(L::t("Project", "المشروع"), false), label(L::t("Size", "الحجم"), true),
                                label(L::t("Clutter", "الزوائد"), true), label("Git", false),
                                label(L::t("Last touched", "آخر استخدام"), false), new QWidget};
    for (auto* c : cells) c->setParent(bar);
    // Lays the titles out whenever the bar is resized, shown or changes direction. It is a child
    // of the bar, so it goes when the bar does and needs no other owner.
    class Placer : public QObject {
    public:
        Placer(QWidget* bar, std::vector<QWidget*> cells) : QObject(bar), bar_(bar), cells_(std::move(cells)) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Resize || e->type() == QEvent::Show || e->type() == QEvent::LayoutDirectionChange) {
                const auto cols = ListColumns::columns(bar_->width(), bar_->height(), bar_->layoutDirection() == Qt::RightToLeft);
                for (std::size_t i = 0; i < cells_.size(); ++i) {
                    Geometry::Rect r = cols[i];
                    // The last label may run on over the actions column, which has no title.
                    if (i + 2 == cells_.size()) r = Geometry::united(r, cols[i + 1]);
                    // Judged by the column's own width: the united one could still be wide when
                    // the title's own column has gone.
                    cells_[i]->setVisible(cols[i].w > 0);
                    cells_[i]->setGeometry(static_cast<int>(r.x), 0, static_cast<int>(r.w), bar_->height());
                }
            }
            return false;
        }

    private:
        QWidget* bar_;
        std::vector<QWidget*> cells_;
    };
    bar->installEventFilter(new Placer(bar, cells));
    return bar;
}

}  // namespace ListColumnsView

// --- ProjectRow ---

ProjectRow::ProjectRow(Project p, std::int64_t largestClutter, QWidget* parent) : ListRow(parent) {
    // The cells are made empty once; fill gives them their texts, here and on every later reuse of
    // the row.
    icon_ = new KindIcon(ProjectKind(ProjectKind::git), 28);
    title_ = oneLine(OTType::bodyStrong(), Ink::text);
    sub_ = oneLine(OTType::small(), Ink::text3);
    auto* name = nameCell(icon_, title_, sub_);
    size_ = numberCell({}, Ink::text, 13);
    clutter_ = numberCell({}, Ink::text, 12, QFont::Medium);
    bar_ = new ShareBar;
    auto* clutterCell = new QWidget;
    auto* cl = new QVBoxLayout(clutterCell);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(4);
    cl->addWidget(clutter_, 0, Qt::AlignTrailing);
    cl->addWidget(bar_, 0, Qt::AlignTrailing);
    gitDot_ = new DotView(Ink::text3, 6);
    gitText_ = UI::label({}, OTType::label(), Ink::text3);
    auto* git = gitCell(gitDot_, gitText_);
    when_ = UI::label({}, OTType::number(12, QFont::Normal), Ink::text2);
    auto* reveal = iconButton(u"folder"_s, L::t("Show this project in Files", "اعرض هذا المشروع في الملفات"));
    auto* more = iconButton(u"ellipsis"_s, L::t("More actions for this project", "إجراءات أخرى لهذا المشروع"));
    connect(reveal, &QToolButton::clicked, this, [this] { this->reveal(); });
    connect(more, &QToolButton::clicked, this, [this, more] {
        if (onSelect) onSelect(project);
        QMenu* menu = buildMenu();
        // popup returns at once, so the menu cannot be deleted here; it deletes itself when
        // closed.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(more->mapToGlobal(QPoint(0, more->height() + 4)));
    });
    actions_ = actionsHolder({reveal, more});
    // Filled before it is placed, so place measures the real texts and not empty labels.
    fill(std::move(p), largestClutter);
    place(name, {size_, clutterCell, git, when_, actions_});
    dimActions();
    setToolTip(QString());
}

// Puts another project into the existing cells, so a row can be reused without building widgets.
// `now` is read once, so the visible age and the accessible one start from the same moment. New
// text can change a cell's height, hence the relayout at the end.
void ProjectRow::fill(Project p, std::int64_t largestClutter) {
    project = std::move(p);
    const auto now = platform::Clock::now();
    icon_->setKind(project.mainKind(), C::iconSymbol(project));
    title_->setFullText(qs(L::digits(project.name())));
    sub_->setFullText(qs(L::digits(C::subLine(project))));
    setText(size_, C::sizeText(project));
    const auto clutter = C::clutter(project);
    setText(clutter_, clutter.text);
    clutter_->setInk(clutter.ink);
    bar_->setShare(C::share(project, largestClutter));
    const auto git = C::git(project);
    gitDot_->setInk(git.dot);
    setText(gitText_, git.text);
    gitText_->setInk(git.ink);
    setText(when_, C::lastTouched(project, now));
    setAccessibleName(qs(C::accessibility(project, now)));
    relayout();
}

double ProjectRow::share() const { return bar_->share(); }

QMenu* ProjectRow::buildMenu() {
    // The kit's menu, which takes the window's look as it opens; its symbols
    // are drawn in the row's look too.
    QList<QAction*> actions;
    for (const auto& item : C::menu(project)) {
        if (item.key.empty()) {
            actions << nullptr;
            continue;
        }
        auto* action = new QAction(QIcon(QPixmap::fromImage(OTSymbol::image(qs(item.symbol), 14, OTSymbol::Weight::regular,
                                                                           OT::text().in(this), {}, 2))),
                                   qs(item.title));
        action->setData(qs(item.key));
        // The list may refill this row with another project while the menu
        // is open: the menu acts on the project it was opened for.
        connect(action, &QAction::triggered, this, [this, key = item.key, of = project] { pick(key, of); });
        actions << action;
    }
    return OTMainMenu::menu(QString(), actions, this);
}

// Copying the path is handled here and needs no owner; every other key goes on to onAction, and
// without one it does nothing.
void ProjectRow::pick(const std::string& key, Project of) {
    if (key == "copyPath") {
        QApplication::clipboard()->clear();
        QApplication::clipboard()->setText(qs(of.url));
        Toast::show(L::format("Copied {path}", "نُسخ {path}", {{"path", L::name(PathText::short_(of.url))}}),
                    "checkmark.circle.fill", window());
        return;
    }
    if (onAction) onAction(key, of);
}

void ProjectRow::reveal() { revealFolder(project.url); }

void ProjectRow::mouseReleaseEvent(QMouseEvent* event) {
    // Runs before the checks, so the row goes back to scale 1 even when the pointer is let go
    // outside it.
    OTMotion::scale(this, 1);
    if (!rect().contains(event->position().toPoint()) || !onSelect) return;
    // A copy: should onSelect refill this row, `project` changes during the call, and the owner
    // must still see the one that was clicked.
    const Project picked = project;
    onSelect(picked);
}

// --- GitHubRow ---

GitHubRow::GitHubRow(GitHub::Repo r, std::string web, QWidget* parent)
    : ListRow(parent), repo(std::move(r)), gitHubWeb(std::move(web)) {
    const auto now = platform::Clock::now();
    // One advice serves the branch count, the git cell and the accessible name, so they agree. The
    // branch cell takes the column that clutter has in a ProjectRow.
    const auto advice = GitHubRowCells::advice(repo, now);
    auto* icon = new KindIcon(ProjectKind::git, 28, std::string("globe"));
    auto* name = nameCell(icon, repo.name, GitHubRowCells::subLine(repo));
    auto* size = numberCell(GitHubRowCells::sizeText(repo), Ink::text, 13);
    const auto branches = GitHubRowCells::branches(advice.branches);
    auto* branchCell = numberCell(branches.text, branches.ink, 12);
    auto* git = gitCell(GitHubRowCells::git(repo, advice.archive));
    auto* when = UI::label(C::when(repo.pushedAt, now), OTType::number(12, QFont::Normal), Ink::text2);
    auto* open = iconButton(u"arrow.up.forward.square"_s, L::t("Open on GitHub", "افتح على GitHub"));
    connect(open, &QToolButton::clicked, this, [this] { openRepositoryPage(repo.htmlURL, gitHubWeb, window()); });
    actions_ = actionsHolder({open});
    place(name, {size, branchCell, git, when, actions_});
    dimActions();
    setAccessibleName(qs(GitHubRowCells::accessibility(repo, advice.branches)));
}

void GitHubRow::mouseReleaseEvent(QMouseEvent* event) {
    if (rect().contains(event->position().toPoint()) && onSelect) onSelect(repo);
}

// --- Outside the app ---

bool revealFolder(const std::string& path) {
    // isDir is false for a missing path as well as for a file, so both return false without
    // opening anything.
    const QFileInfo info(qs(path));
    if (!info.isDir()) return false;  // only folders: never open or run a file
    const QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    // ShowItems asks the desktop's file manager to open the parent folder with this one selected.
    QDBusMessage call = QDBusMessage::createMethodCall(u"org.freedesktop.FileManager1"_s, u"/org/freedesktop/FileManager1"_s,
                                                       u"org.freedesktop.FileManager1"_s, u"ShowItems"_s);
    call << QStringList{url.toString()} << QString();
    // Waits for the answer, at most two seconds, and holds up the calling thread meanwhile; the
    // answer tells whether the fallback is needed.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    if (reply.type() == QDBusMessage::ReplyMessage) return true;
    // No file manager answered, the call failed or it timed out: the folder itself is opened
    // instead, and the result is that of openUrl.
    return QDesktopServices::openUrl(url);
}

bool openRepositoryPage(const std::string& address, const std::string& gitHubWeb, QWidget* window) {
    const auto checked = RepoText::checkedAddress(address, gitHubWeb);
    // An address that fails the check and one that StrictMode cannot parse both end as an invalid
    // QUrl, so the one test below covers them.
    const QUrl url = checked ? QUrl(qs(*checked), QUrl::StrictMode) : QUrl();
    if (!url.isValid()) {
        Toast::warn(L::t("GitHub gave an address that isn't one of its pages, so it wasn't opened.",
                         "أعطى GitHub عنوانًا ليس من صفحاته، فلم يُفتح."),
                    window);
        return false;
    }
    return QDesktopServices::openUrl(url);
}
