#pragma once
// Builds the detail pane's page of one project, top to bottom, and writes
// back to the pane what the page made: the plan, the rebuild commands, the
// free button, the report's Markdown and the view the pane scrolls to.
// Internal to ui/detail.

#include "projects/Project.h"

#include <vector>

class DetailPanel;
class QWidget;

class DetailPage {
public:
    explicit DetailPage(DetailPanel& pane) : pane_(pane) {}
    QWidget* build(const Project& project);

private:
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

    DetailPanel& pane_;
    std::vector<QWidget*> views_;
    std::vector<int> spacingAfter_;  // per view: the gap under it
};
