#pragma once

#include <QStringView>

namespace vok {

// One component of a file name that stays in its folder: not empty, no "/" or NUL, and not
// starting with "." (which also rules out "." and "..").
inline bool isSafeFileNameComponent(QStringView name) {
    return !name.isEmpty() && !name.startsWith(u'.') && !name.contains(u'/') &&
           !name.contains(QChar(u'\0'));
}

} // namespace vok
