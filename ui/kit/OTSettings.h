#pragma once
// The family's settings window: a sidebar of pages on the leading side and
// the chosen page beside it, remembering the last page shown; plus what pages
// are made of (setting rows with a control at the trailing end, titled
// sections that group rows on a card, section headers, a switch).
//
// Pages are values; a page's `make` runs every time the page is shown, so it
// always reflects the current state. The window is a top-level widget that
// closing only hides: its owner keeps it, and `present` shows it again on the
// page it was on.

#include "ui/kit/OTButton.h"
#include "ui/kit/OTSurfaces.h"

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class OTDivider;
class OTTextLabel;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;
namespace platform {
class Defaults;
}

struct OTSettingsPage {
    QString id;      // what is remembered and what `show` takes
    QString title;   // sidebar label and page heading
    QString symbol;  // kit symbol of the sidebar item; an unknown name shows none
    std::optional<QString> help;
    // Builds the page's views; called on the GUI thread each time the page shows.
    std::function<QList<QWidget*>()> make;
};

// One page's entry in the sidebar: a symbol and a title on a rounded row.
// A click released inside it, Space, Return or the accessible press action
// calls `pressed`; it never selects itself.
class OTSettingsSidebarItem : public OTControl {
public:
    static constexpr int itemHeight = 32;
    OTSettingsSidebarItem(const QString& title, const QString& symbol, std::function<void()> pressed,
                          QWidget* parent = nullptr);
    bool isSelected() const { return isChecked(); }
    // Repaints and updates the state a screen reader reads.
    void setSelected(bool selected);
    void press();
    QLabel* icon() const { return icon_; }
    QLabel* label() const { return label_; }
    // The fill, title colour and symbol tint for the current state, under the look.
    QColor background() const;
    QColor ink() const;
    QColor tint() const;
    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void restyle();
    QString symbol_;
    std::function<void()> pressed_;
    QLabel* icon_;
    QLabel* label_;
};

class OTSettingsWindow : public QWidget {
public:
    static constexpr QSize startSize{880, 580};
    static constexpr QSize minSize{760, 460};
    static constexpr int pageWidth = 560;
    static constexpr int sidebarWidth = 240;
    static constexpr const char* rememberKey = "OTSettingsLastPage";

    // Throws std::invalid_argument when `pages` is empty: with no page there
    // is nothing to start on. `defaults` keeps the page shown last and must
    // outlive the window. Shows the start page; does not put the window on
    // screen.
    OTSettingsWindow(const QString& appName, std::optional<QString> own, std::vector<OTSettingsPage> pages,
                     platform::Defaults& defaults, QWidget* parent = nullptr);

    // Shows the page (rebuilding it from `make`) and remembers it; an id that
    // names no page changes nothing. `show()` still shows the window.
    using QWidget::show;
    void show(const QString& id);
    // Shows `page` first when given, then brings the window up and to the front.
    void present(const std::optional<QString>& page = std::nullopt);

    const std::vector<OTSettingsPage>& pages() const { return pages_; }
    const std::optional<QString>& own() const { return own_; }
    const QString& current() const { return current_; }
    OTSettingsSidebarItem* item(const QString& id) const;
    QWidget* list() const { return list_; }
    QScrollArea* scroll() const { return scroll_; }
    OTFlippedStack* page() const { return page_; }
    OTTextLabel* pageTitle() const { return pageTitle_; }
    OTTextLabel* pageHelp() const { return pageHelp_; }

private:
    void build();
    std::vector<OTSettingsPage> pages_;
    std::optional<QString> own_;
    platform::Defaults* defaults_;
    QString current_;
    QWidget* list_ = nullptr;
    std::map<QString, OTSettingsSidebarItem*> items_;
    QScrollArea* scroll_ = nullptr;
    OTFlippedStack* page_ = nullptr;
    OTTextLabel* pageTitle_ = nullptr;
    OTTextLabel* pageHelp_ = nullptr;
};

// An on/off switch: a capsule in the accent colour when on, `fill` when off,
// with a round knob at the end it points to. A click flips it and emits
// `toggled`.
class OTSwitch : public QAbstractButton {
public:
    explicit OTSwitch(bool on = false, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {32, 18}; }
    QSize minimumSizeHint() const override { return sizeHint(); }
    QColor track() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};

// A title (and an optional detail line) at the leading end and a control at
// the trailing end; the control keeps its size and the text wraps instead.
class OTSettingRow : public QWidget {
public:
    OTSettingRow(const QString& title, const std::optional<QString>& detail = std::nullopt, QWidget* control = nullptr,
                 QWidget* parent = nullptr);
    OTTextLabel* titleLabel() const { return titleLabel_; }
    OTTextLabel* detailLabel() const { return detailLabel_; }
    QWidget* control() const { return control_; }

    // A switch that is on or off, named `label` for screen readers and tool tips.
    static OTSwitch* toggle(bool on, const QString& label, std::function<void(bool)> changed = {});

private:
    OTTextLabel* titleLabel_;
    OTTextLabel* detailLabel_ = nullptr;
    QWidget* control_;
};

// An overline title, an optional help line and a card of rows with a
// hairline between each two. An empty title shows no title line.
class OTSettingsSection : public QWidget {
public:
    explicit OTSettingsSection(const QString& title, const std::optional<QString>& help = std::nullopt,
                               const std::vector<OTSettingRow*>& rows = {}, QWidget* parent = nullptr);
    void add(OTSettingRow* row);
    int rowCount() const;
    // Dividers included.
    QVBoxLayout* rows() const { return rows_; }
    OTCard* card() const { return card_; }

private:
    OTCard* card_;
    QVBoxLayout* rows_;
};

// An overline title with an optional view at the trailing end.
class OTSectionHeader : public QWidget {
public:
    explicit OTSectionHeader(const QString& title, QWidget* trailing = nullptr, QWidget* parent = nullptr);
};
