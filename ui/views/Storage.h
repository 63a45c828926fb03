#pragma once
// The storage page: cards telling where code and its clutter take space (this
// computer, GitHub, cloud drives, Docker, the vault), built from a
// StorageFacts value through the plain rules of StoragePlan, packed in two
// columns where they have the room and one over the other where not.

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
    // Whether the vault counts as connected, asked at every show; none: it
    // does not (a run without the vault).
    std::function<bool()> vaultConnected;

    // The page's height follows its width: the cards' text wraps, and the
    // cards go one over the other when two columns lack the room.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void pressed(const std::string& action);
    // Where each card goes on a page `width` wide, in cards_ order, before
    // mirroring.
    std::vector<QRect> pack(int width) const;
    void place();
    std::vector<StorageCard*> cards_;
};
