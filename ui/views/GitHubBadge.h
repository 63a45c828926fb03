#pragma once
// GitHub's mark on a tile.

#include <QWidget>

// The GitHub mark on a tile, with a tick when connected.
class GitHubBadge : public QWidget {
    Q_OBJECT
public:
    explicit GitHubBadge(int size, bool ticked = false, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool ticked_;
};
