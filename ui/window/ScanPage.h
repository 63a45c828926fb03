#pragma once
// The scanning page: the large orb assembling while the scan looks, the
// page's title, the count line and the name line. A new window opens on it,
// so it never claims "No projects yet" before the first scan has looked.

#include "ui/views/Theme.h"

#include <QWidget>

class OTOrbLoader;

class ScanPage : public QWidget {
    Q_OBJECT
public:
    explicit ScanPage(QWidget* parent = nullptr);
    void show(const std::string& count, const std::string& name, double fraction);
    QString countText() const { return count_->text(); }

private:
    OTOrbLoader* orb_;
    InkLabel* count_;
    InkLabel* name_;
};
