#pragma once

#include <QString>

namespace vok {

struct Timesheet {
    // A person's name in a form that can stand in a file or folder name: letters and numbers
    // stay, every run of anything else becomes one "-", none at either end; never empty.
    static QString safeName(const QString& name);
};

} // namespace vok
