#include "sync/Timesheet.h"

#include <QStringList>
#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

namespace vok {

namespace {

// A character is judged by its first scalar, so a letter with combining accents stays whole.
bool isLetterOrNumber(QStringView character) {
    if (character.isEmpty())
        return false;
    const char32_t scalar = character.first().isHighSurrogate() && character.size() > 1
                                ? QChar::surrogateToUcs4(character[0], character[1])
                                : character[0].unicode();
    const auto c = static_cast<UChar32>(scalar);
    return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) ||
           u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

} // namespace

QString Timesheet::safeName(const QString& name) {
    QString result;
    result.reserve(name.size());
    bool pendingDash = false;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    qsizetype start = 0;
    while (start < name.size()) {
        qsizetype end = graphemes.toNextBoundary();
        if (end <= start)
            end = name.size();
        const QStringView character = QStringView(name).mid(start, end - start);
        if (isLetterOrNumber(character)) {
            if (pendingDash && !result.isEmpty())
                result += QLatin1Char('-');
            pendingDash = false;
            result += character;
        } else {
            pendingDash = true;
        }
        start = end;
    }
    if (result.isEmpty())
        return QStringLiteral("Onbekend");
    return result;
}

} // namespace vok
