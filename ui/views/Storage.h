#pragma once
// The storage page: cards two to a row telling where code and its clutter
// take space (this computer, GitHub, cloud drives, Docker, the vault), built
// from a StorageFacts value through the plain rules of StoragePlan.

#include "ui/views/rules/StorageFacts.h"
#include "ui/views/rules/StoragePlan.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QVBoxLayout;

class StorageCard : public QWidget {
    Q_OBJECT
public:
    StorageCard(const StoragePlan::Card& card, QWidget* parent = nullptr);
    bool highlight() const { return highlight_; }
    std::function<void(const std::string&)> onButton;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool highlight_;
};

class QBoxLayout;
class QResizeEvent;

class StorageView : public QWidget {
    Q_OBJECT
public:
    explicit StorageView(QWidget* parent = nullptr);
    void show(const StorageFacts& facts);
    std::function<void()> onOpenTrash, onConnectGitHub, onDocker;
    // The maker's page about the vault, on its web site `website`.
    static std::string vaultPage(const std::string& website);
    // The maker's web site, asked when its vault page is opened; empty: the
    // built-in one.
    std::function<std::string()> website;
    static constexpr const char* billingPage = "https://github.com/settings/billing";
    const std::vector<StorageCard*>& cards() const { return cards_; }
    // Whether the vault counts as connected; the vault client sets it.
    static void setVaultConnected(std::function<bool()> connected);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void pressed(const std::string& action);
    void fitRows();
    QVBoxLayout* column_;
    std::vector<StorageCard*> cards_;
    std::vector<QBoxLayout*> rows_;  // each row of cards, side by side or stacked
};
