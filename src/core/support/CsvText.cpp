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
    Reader reader(text, separator);
    while (reader.next()) {
        QStringList record;
        record.reserve(qsizetype(reader.fields().size()));
        for (const QStringView field : reader.fields())
            record.append(field.toString());
        records.append(std::move(record));
    }
    if (closed)
        *closed = reader.closed();
    return records;
}

void CsvText::Reader::append(QStringView piece) {
    if (m_copied) {
        m_copy += piece;
    } else if (m_length == 0) {
        m_start = piece.data();
        m_length = piece.size();
    } else if (m_start + m_length == piece.data()) {
        m_length += piece.size();
    } else {
        m_copy.reserve(m_length + piece.size() + 16);
        m_copy += QStringView(m_start, m_length);
        m_copy += piece;
        m_copied = true;
    }
}

void CsvText::Reader::endField() {
    if (m_copied) {
        // A QString's characters stay where they are when the string itself moves.
        m_copies.push_back(std::move(m_copy));
        m_fields.push_back(m_copies.back());
        m_copy = QString();
        m_copied = false;
    } else {
        m_fields.push_back(QStringView(m_start, m_length));
    }
    m_length = 0;
}

bool CsvText::Reader::next() {
    m_fields.clear();
    m_copies.clear();
    bool quoted = false;
    // A quote inside a quoted run waits for the next character to learn whether it is doubled.
    bool quotePending = false;

    // Returns true at the end of the record.
    const auto readOutside = [&](Symbol symbol, QStringView character) {
        switch (symbol) {
        case Symbol::quote:
            quoted = true;
            break;
        case Symbol::comma:
            endField();
            break;
        case Symbol::lineBreak:
            endField();
            return true;
        case Symbol::other:
            append(character);
            break;
        }
        return false;
    };

    const qsizetype size = m_text.size();
    const QChar* data = m_text.data();
    const char16_t separator = m_separator.unicode();
    qsizetype& i = m_position;
    if (i >= size)
        return false;

    // Most records hold no quote and end in a line feed: their fields are split where the
    // separators are. Any other record is read from its start by the rules below.
    qsizetype start = i;
    for (qsizetype at = i;; ++at) {
        if (at == size) {
            m_fields.push_back(QStringView(data + start, at - start));
            i = size;
            return true;
        }
        const char16_t u = data[at].unicode();
        // The quote and the line breaks come before every letter, digit and separator.
        if (u > u'"' && u != separator)
            continue;
        if (u == separator) {
            m_fields.push_back(QStringView(data + start, at - start));
            start = at + 1;
        } else if (u == u'\n') {
            m_fields.push_back(QStringView(data + start, at - start));
            i = at + 1;
            return true;
        } else if (u == u'"' || u == u'\r') {
            m_fields.clear();
            break;
        }
    }

    while (i < size) {
        // The next character: a CR LF pair counts as one, other text runs up to the next
        // character of the dialect so it is taken in one piece.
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
            if (u == separator) {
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
                // The second quote of a doubled one is the one taken.
                append(character);
                continue;
            }
            quoted = false;
            if (readOutside(symbol, character))
                return true;
        } else if (quoted) {
            if (symbol == Symbol::quote)
                quotePending = true;
            else
                append(character);
        } else if (readOutside(symbol, character)) {
            return true;
        }
    }

    m_closed = !quoted || quotePending;
    if (m_length == 0 && !m_copied && m_fields.empty())
        return false;
    endField();
    return true;
}

} // namespace vok
