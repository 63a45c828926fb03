#include "ui/versions/VersionsFlow.h"

#include "ui/versions/CompareScreen.h"
#include "ui/versions/KeepScreen.h"
#include "ui/versions/LinkScreen.h"
#include "ui/versions/SaveScreen.h"
#include "ui/versions/VaultConnect.h"

VersionsFlow::VersionsFlow(const WindowModel& model, DialogHost& host, const WindowSources& sources, FlowWindow window,
                           ShowCard showCard)
    : card_(std::make_unique<VersionsCard>(sources, window, std::move(showCard))) {
    // A job's end reaches the card, History and Connect through this flow,
    // so every screen is made before any job can end.
    jobs_ = std::make_unique<VersionsJobs>(
        host, window,
        VersionsJobs::Links{[this](const Project& p) { refreshCard(p); }, [this](const Project& p) { showHistory(p); },
                            [this] { connectGitPressed(); }});
    connect_ = std::make_unique<VaultConnect>(model, host, sources, window, [this](const Project& p) { refreshCard(p); });
    save_ = std::make_unique<SaveScreen>(host, sources, window, *jobs_);
    compare_ = std::make_unique<CompareScreen>(host, sources, window, *jobs_, *save_);
    history_ = std::make_unique<HistoryScreen>(host, sources, window, *jobs_, *save_,
                                               [this](const Project& p) { showCompare(p); });
    keep_ = std::make_unique<KeepScreen>(host, sources, *jobs_);
    link_ = std::make_unique<LinkScreen>(host, sources, *jobs_);
    migrate_ = std::make_unique<MigrateScreen>(model, host, sources, std::move(window), *jobs_);
}

VersionsFlow::~VersionsFlow() = default;

void VersionsFlow::saveVersion(const Project& project) { save_->open(project); }
void VersionsFlow::showHistory(const Project& project) { history_->open(project); }
void VersionsFlow::showCompare(const Project& project) { compare_->open(project); }
void VersionsFlow::startVersions(const Project& project) { keep_->open(project); }
void VersionsFlow::linkVersions(const Project& project) { link_->open(project); }
void VersionsFlow::migrateFromGitHub(const Project& project) { migrate_->open(project); }
void VersionsFlow::connectGitPressed() { connect_->press(); }
void VersionsFlow::refreshCard(const Project& project) { card_->refresh(project); }
void VersionsFlow::forgetVaultProjects() { card_->forgetVaultProjects(); }

const std::optional<std::vector<std::string>>& VersionsFlow::migrated() const { return migrate_->migrated(); }
