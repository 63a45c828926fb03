#pragma once
// Builds the detail pane's page of one project, top to bottom, and writes
// back to the pane what the page made: the plan, the rebuild commands, the
// free button, the report's Markdown and the view the pane scrolls to.
// The page can be built in parts: everything the pane hands over without a
// view (the plan, the footer, the report's Markdown) is worked out when the
// builder is made, the views part by part. The builder reads the project
// the pane shows, so it must be dropped before the pane shows another.
// Internal to ui/detail.

#include "projects/Project.h"
#include "ui/text/PageText.h"

#include <vector>

class DetailPanel;
class QVBoxLayout;
class QWidget;

class DetailPage {
public:
    DetailPage(DetailPanel& pane, const Project& project);
    // The page, empty until parts are added.
    QWidget* page() const { return page_; }
    // Adds the next part of the page and returns its views: first every
    // section down to the clutter list and its free button (the top, which
    // is what shows first, and the controls the pane hands out at once),
    // then one section per call.
    std::vector<QWidget*> addNext();
    bool done() const { return next_ == sections_.size(); }

private:
    void add(Page::Section section);
    void header(const Project& p);
    void facts(const Project& p);
    void plan(const Project& p);
    QWidget* stepCard(std::size_t index);
    void gitCheckup(const Project& p);
    void clutter(const Project& p);
    QWidget* clutterRow(const Project& p, std::size_t row);
    void busy(const Project& p);
    void productionMap(const Project& p);
    void impactReport(const Project& p);
    void duplicates(const Project& p);
    void safekeeping(const Project& p);
    void versionsRow();

    DetailPanel& pane_;
    const Project& project_;
    std::vector<Page::Section> sections_;
    std::size_t next_ = 0;
    QWidget* page_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    std::size_t placed_ = 0;      // views already in the page's column
    std::vector<QWidget*> views_;  // every view made, in page order
};
