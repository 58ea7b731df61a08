#include "support/CsvText.h"

namespace vok {

namespace {

// The meaning of one character to the reader. Only the four ASCII characters of the dialect
// have a meaning, whatever follows them: a comma or quote followed by a combining mark is
// still a separator, so a field that begins with a combining mark reads back as it was
// written. A CR LF pair is one line break.
enum class Symbol { quote, comma, lineBreak, other };

bool isSpecial(QChar c, QChar separator = u',') {
    const char16_t u = c.unicode();
    return u == u'"' || u == separator || u == u'\r' || u == u'\n';
}

} // namespace

bool CsvText::needsQuotes(QStringView field) {
    for (const QChar c : field)
        if (isSpecial(c))
            return true;
    return false;
}

QString CsvText::quoted(const QString& field) {
    if (!needsQuotes(field))
        return field;
    QString text;
    text.reserve(field.size() + 8);
    text += u'"';
    qsizetype from = 0;
    for (qsizetype quote = field.indexOf(u'"'); quote >= 0;
         quote = field.indexOf(u'"', quote + 1)) {
        text += QStringView(field).mid(from, quote + 1 - from);
        text += u'"';
        from = quote + 1;
    }
    text += QStringView(field).mid(from);
    text += u'"';
    return text;
}

void CsvText::appendLine(QString& text, const QStringList& fields) {
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            text += u',';
        text += quoted(fields[i]);
    }
    text += u'\n';
}

QList<QStringList> CsvText::records(QStringView text) {
    return records(text, u',', nullptr);
}

QList<QStringList> CsvText::records(QStringView text, QChar separator, bool* closed) {
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    // A quote inside a quoted run waits for the next character to learn whether it is doubled.
    bool quotePending = false;

    const auto endRecord = [&] {
        record.append(field);
        field.clear();
        records.append(record);
        record.clear();
    };
    const auto readOutside = [&](Symbol symbol, QStringView character) {
        switch (symbol) {
        case Symbol::quote:
            quoted = true;
            break;
        case Symbol::comma:
            record.append(field);
            field.clear();
            break;
        case Symbol::lineBreak:
            endRecord();
            break;
        case Symbol::other:
            field += character;
            break;
        }
    };

    const qsizetype size = text.size();
    const QChar* data = text.data();
    qsizetype i = 0;
    while (i < size) {
        // The next character: a CR LF pair counts as one, other text runs up to the next
        // character of the dialect so it is copied in one piece.
        Symbol symbol;
        qsizetype next = i + 1;
        const char16_t u = data[i].unicode();
        switch (u) {
        case u'"':
            symbol = Symbol::quote;
            break;
        case u'\r':
            if (next < size && data[next] == u'\n')
                ++next;
            symbol = Symbol::lineBreak;
            break;
        case u'\n':
            symbol = Symbol::lineBreak;
            break;
        default:
            if (u == separator.unicode()) {
                symbol = Symbol::comma;
                break;
            }
            symbol = Symbol::other;
            while (next < size && !isSpecial(data[next], separator))
                ++next;
            break;
        }
        const QStringView character(data + i, next - i);
        i = next;

        if (quotePending) {
            quotePending = false;
            if (symbol == Symbol::quote) {
                field += u'"';
                continue;
            }
            quoted = false;
            readOutside(symbol, character);
        } else if (quoted) {
            if (symbol == Symbol::quote)
                quotePending = true;
            else
                field += character;
        } else {
            readOutside(symbol, character);
        }
    }

    if (closed)
        *closed = !quoted || quotePending;
    if (!field.isEmpty() || !record.isEmpty())
        endRecord();
    return records;
}

} // namespace vok
