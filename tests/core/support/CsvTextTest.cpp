#include "support/CsvText.h"

#include <gtest/gtest.h>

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
        EXPECT_EQ(CsvText::needsQuotes(field), field != QString::fromUtf16(c.quoted));
    }
}

TEST(CsvText, RecordsKeepBlankLinesAndReadEveryLineEnding) {
    EXPECT_EQ(CsvText::records(u""), Records{});
    EXPECT_EQ(CsvText::records(u"a,b\n\n1,2"),
              (Records{{u"a"_qs, u"b"_qs}, {QString()}, {u"1"_qs, u"2"_qs}}));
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

} // namespace
} // namespace vok
