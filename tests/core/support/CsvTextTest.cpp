/*
 * Pins down the CSV dialect in both directions: which fields are quoted when written, and how text
 * splits into records of fields when read. Fixed cases come first, then a round trip through
 * appendLine and records. Last, a small state machine kept here reads random text, and
 * CsvText::records must give the same records and the same closed flag for it.
 */
#include "support/CsvText.h"

#include <gtest/gtest.h>

#include <random>

namespace vok {
namespace {

using Records = QList<QStringList>;

TEST(CsvText, QuotesOnlyFieldsWithTheDialectsOwnCharacters) {
    const struct {
        const char16_t* field;
        const char16_t* quoted;
    } cases[] = {{u"", u""},
                 {u"plain; tab\t", u"plain; tab\t"},
                 {u"a, b", u"\"a, b\""},
                 {u"say \"hi\"", u"\"say \"\"hi\"\"\""},
                 {u"\"", u"\"\"\"\""},
                 {u"a\nb", u"\"a\nb\""},
                 {u"a\rb", u"\"a\rb\""},
                 {u"=1+2", u"=1+2"}}; // no formula guard: that is the export's
    for (const auto& c : cases) {
        const QString field = QString::fromUtf16(c.field);
        EXPECT_EQ(CsvText::quoted(field), QString::fromUtf16(c.quoted)) << field.toStdString();
        // The two calls must agree: needsQuotes is true exactly when quoted changes the field. An
        // empty field is left bare.
        EXPECT_EQ(CsvText::needsQuotes(field), field != QString::fromUtf16(c.quoted));
    }
}

TEST(CsvText, RecordsKeepBlankLinesAndReadEveryLineEnding) {
    EXPECT_EQ(CsvText::records(u""), Records{});
    // A blank line is a record of one empty field, not a record without fields.
    EXPECT_EQ(CsvText::records(u"a,b\n\n1,2"),
              (Records{{u"a"_qs, u"b"_qs}, {QString()}, {u"1"_qs, u"2"_qs}}));
    // CR LF counts as one ending, and the ending after c closes its record without starting
    // another.
    EXPECT_EQ(CsvText::records(u"a\r\nb\rc\n"), (Records{{u"a"_qs}, {u"b"_qs}, {u"c"_qs}}));
    EXPECT_EQ(CsvText::records(u"\"x\r\ny\",\"\"\"\"\n,"),
              (Records{{u"x\r\ny"_qs, u"\""_qs}, {QString(), QString()}}));
}

TEST(CsvText, LinesReadBackAsTheFieldsThatMadeThem) {
    const Records lines = {
        {u"a, b"_qs, u"say \"hi\""_qs, u"x\r\ny"_qs, u"x\ry"_qs, QString()},
        {u"\u0301lead"_qs, u"\"\u0301"_qs, u","_qs, u"\U0001F600,"_qs, u"=sum"_qs},
    };
    QString text;
    for (const QStringList& fields : lines)
        CsvText::appendLine(text, fields);
    EXPECT_TRUE(text.endsWith(u'\n'));
    EXPECT_EQ(CsvText::records(text), lines);
}

// The dialect read one character at a time, as plainly as it can be said: the reference the
// reader, which takes runs of text in one piece and views them where it can, must agree with.
Records readCharacterByCharacter(QStringView text, QChar separator, bool* closed) {
    Records records;
    QStringList record;
    QString field;
    bool quoted = false;
    // Set after a quote seen inside quotes, whose meaning depends on the next character. If the
    // text ends first, that quote was the closing one.
    bool quotePending = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A second quote is a literal one and the field stays quoted; anything else ends the
        // quoted part and is handled as unquoted text below. So "a""b" gives a"b.
        if (quotePending) {
            quotePending = false;
            if (c == u'"') {
                field += c;
                continue;
            }
            quoted = false;
        } else if (quoted) {
            if (c == u'"')
                quotePending = true;
            else
                field += c;
            continue;
        }
        if (c == u'"') {
            quoted = true;
        } else if (c == separator) {
            record << field;
            field.clear();
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            record << field;
            field.clear();
            records << record;
            record.clear();
        } else {
            field += c;
        }
    }
    *closed = !quoted || quotePending;
    // Text that stops without a line ending still owes its last record. Right after an ending both
    // are empty and nothing is added.
    if (!field.isEmpty() || !record.isEmpty())
        records << (record << field);
    return records;
}

TEST(CsvText, RecordsAreTheDialectReadCharacterByCharacterForAnyText) {
    // The dialect's characters, the other separator, a letter beyond ASCII, a combining mark.
    const char16_t alphabet[] = {u'a', u'b', u',', u';', u'"', u'\r', u'\n', u'\u00e9', u'\u0301'};
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 random(73);
    for (int round = 0; round < 20000; ++round) {
        QString text;
        const int length = int(random() % 24);
        for (int i = 0; i < length; ++i)
            text += QChar(alphabet[random() % std::size(alphabet)]);
        for (const QChar separator : {u',', u';'}) {
            bool expectedClosed = false;
            const Records expected = readCharacterByCharacter(text, separator, &expectedClosed);
            // Starting from the wrong answer makes the check fail if records leaves the flag
            // unwritten.
            bool closed = !expectedClosed;
            ASSERT_EQ(CsvText::records(text, separator, &closed), expected)
                << QString(text)
                       .replace(u'\r', QStringLiteral("\\r"))
                       .replace(u'\n', QStringLiteral("\\n"))
                       .toStdString();
            ASSERT_EQ(closed, expectedClosed);
        }
    }
}

} // namespace
} // namespace vok
