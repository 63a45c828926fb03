#include "ui/window/NaturalOrder.h"

#include <QCollator>
#include <QString>

bool naturalLess(const std::string& a, const std::string& b) {
    // One collator per thread: QCollator is not safe to share between threads.
    thread_local QCollator collator = [] {
        QCollator c;
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(QString::fromStdString(a), QString::fromStdString(b)) < 0;
}
