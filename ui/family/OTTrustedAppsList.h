#pragma once
// A settings list of the family's other apps, each with its icon and a
// checkbox: on means the sibling may come in without asking once its
// signature checks out; off puts it in the turned-off list. The rows and their
// states are read once, when the list is built, from the trust it is handed.

#include "family/core/Trust.h"

#include <QWidget>

#include <string>
#include <vector>

class QCheckBox;

namespace family {

class OTTrustedAppsList : public QWidget {
public:
    // `trust`: where the turned-off list is kept. `own`: the bundle
    // identifier left out (the running app's).
    explicit OTTrustedAppsList(OTTrust trust, const std::string& own = "com.ostrel.zoru", QWidget* parent = nullptr);

    const std::vector<std::string>& ids() const { return ids_; }
    QCheckBox* box(int row) const;
    // A checkbox's change; rows outside the list change nothing.
    void toggled(int row, bool on);

private:
    const OTTrust trust_;
    std::vector<std::string> ids_;
    std::vector<QCheckBox*> boxes_;
};

}  // namespace family
