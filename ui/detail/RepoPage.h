#pragma once
// Builds the detail pane's page of a GitHub repository that is not on this
// computer: what it is, what of it is live, what could be tidied, and how to
// get it here. Everything comes from the repository record and the advice
// made from it; the page asks GitHub nothing. It hands the pane the view
// the pane scrolls to for the report. Internal to ui/detail.

#include "git/GitHubRepo.h"

class DetailPanel;
class QWidget;

class RepoPage {
public:
    static QWidget* build(DetailPanel& pane, const GitHub::Repo& repo);
};
