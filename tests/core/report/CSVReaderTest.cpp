/*
 * Feeds short CSV texts to CSVReader::parse and checks the table that comes back: its column
 * names, its rows, whether it counts as empty, and what value() finds for a column name. The
 * expected lists are built by fields() from UTF-16 literals. Comparing columns or rows is exact to
 * the code unit, while comparing whole tables treats canonically equivalent texts as equal, so a
 * check that cares about the form of a letter has to compare the lists. The tests share no state.
 */
#include "report/CSVReader.h"
#include "common/Printers.h"

#include <gtest/gtest.h>

namespace vok {
namespace {

using Rows = QList<QStringList>;

// QString::fromUtf16 reads up to the first zero unit, so a field written here cannot hold U+0000;
// u"" gives an empty field.
QStringList fields(std::initializer_list<const char16_t*> list) {
    QStringList result;
    for (const char16_t* f : list)
        result.append(QString::fromUtf16(f));
    return result;
}

TEST(CSVReader, EmptyTextHasNoColumnsAndNoRows) {
    const auto table = CSVReader::parse(QString());
    EXPECT_TRUE(table.columns.isEmpty());
    EXPECT_TRUE(table.rows.isEmpty());
    EXPECT_TRUE(table.isEmpty());
}

TEST(CSVReader, HeaderAloneIsAnEmptyTable) {
    const auto table = CSVReader::parse(QStringLiteral("id,note\n"));
    EXPECT_EQ(table.columns, fields({u"id", u"note"}));
    EXPECT_TRUE(table.isEmpty());
}

TEST(CSVReader, EveryLineEndingReadsTheSameWithOrWithoutAFinalBreak) {
    const CSVReader::Table expected{fields({u"a", u"b"}),
                                    Rows{fields({u"1", u"2"}), fields({u"3", u"4"})}};
    for (const QString& text :
         {QStringLiteral("a,b\n1,2\n3,4\n"), QStringLiteral("a,b\r\n1,2\r\n3,4\r\n"),
          QStringLiteral("a,b\r1,2\r3,4\r"), QStringLiteral("a,b\n1,2\n3,4"),
          QStringLiteral("a,b\r\n1,2\r3,4")})
        EXPECT_EQ(CSVReader::parse(text), expected) << text.toStdString();
}

TEST(CSVReader, BlankLinesAreDroppedButALoneCommaIsARow) {
    // After the header come a blank line, 1,2, a blank CR LF line, the lone comma and another
    // blank line, and two rows remain. The comma parts two empty fields, which is why its line is
    // not blank.
    const auto table = CSVReader::parse(QStringLiteral("a,b\n\n1,2\r\n\r\n,\n\n"));
    EXPECT_EQ(table.rows, (Rows{fields({u"1", u"2"}), fields({u"", u""})}));
    // A line holding only an empty quoted field is one empty field too.
    EXPECT_TRUE(CSVReader::parse(QStringLiteral("a\n\"\"\n")).isEmpty());
}

TEST(CSVReader, ABlankFirstLineIsTheHeader) {
    // Blank lines are dropped only after the header. The empty first line gives one column with an
    // empty name, and id,note moves down to be an ordinary row.
    const auto table = CSVReader::parse(QStringLiteral("\nid,note\n1,x\n"));
    EXPECT_EQ(table.columns, QStringList{QString()});
    EXPECT_EQ(table.rows, (Rows{fields({u"id", u"note"}), fields({u"1", u"x"})}));
}

TEST(CSVReader, QuotedFieldsGiveBackCommasLineBreaksAndQuotes) {
    const auto table = CSVReader::parse(
        QStringLiteral("n\n\"a, b\"\n\"x\ny\"\n\"x\r\ny\"\n\"x\ry\"\n\"say \"\"hi\"\"\"\n"));
    EXPECT_EQ(table.rows, (Rows{fields({u"a, b"}), fields({u"x\ny"}), fields({u"x\r\ny"}),
                                fields({u"x\ry"}), fields({u"say \"hi\""})}));
}

TEST(CSVReader, QuotesOpenARunAnywhereInAField) {
    // The quotes go, the comma inside the run stays, and the text on both sides joins it: ab, then
    // c,d, then e make the one field abc,de.
    EXPECT_EQ(CSVReader::parse(QStringLiteral("h\nab\"c,d\"e\n")).rows, Rows{fields({u"abc,de"})});
    // A lone quote takes in the rest of the line and every line after it.
    EXPECT_EQ(CSVReader::parse(QStringLiteral("h,i\nab\",c\nd,e\n")).rows,
              Rows{fields({u"ab,c\nd,e\n"})});
    // A quote standing last closes the run.
    EXPECT_EQ(CSVReader::parse(QStringLiteral("h\n\"x\"")).rows, Rows{fields({u"x"})});
}

TEST(CSVReader, KeepsTheFormulaGuardsApostropheAndNeverTrims) {
    // The semicolon in a;b separates nothing, and the comma inside the quotes belongs to the first
    // field, so three fields come back for two columns.
    const auto table = CSVReader::parse(QStringLiteral("a;b,c\n\"'=a,b\", x \t,'-5\n"));
    EXPECT_EQ(table.columns, fields({u"a;b", u"c"}));
    EXPECT_EQ(table.rows, Rows{fields({u"'=a,b", u" x \t", u"'-5"})});
}

TEST(CSVReader, CombiningMarksAfterACommaOrQuoteStayData) {
    // A field that begins with a combining mark must not swallow the comma or quote before it.
    EXPECT_EQ(CSVReader::parse(QStringLiteral("h,i,j\na,\u0301b,c\n")).rows,
              Rows{fields({u"a", u"\u0301b", u"c"})});
    EXPECT_EQ(CSVReader::parse(QStringLiteral("h\n\"\u0301x,y\"\n")).rows,
              Rows{fields({u"\u0301x,y"})});
    EXPECT_EQ(CSVReader::parse(QStringLiteral("h\n\"\U0001F600,\u00E9\"\n")).rows,
              Rows{fields({u"\U0001F600,\u00E9"})});
}

TEST(CSVReader, RowsKeepTheirOwnLengthAndValueAnswersEmptyWhenMissing) {
    // The first row is shorter than the header and the second longer, and neither is padded or
    // cut. With two columns named id, value() answers from the first: 2, not y.
    const auto table = CSVReader::parse(QStringLiteral("id,note,id\n1\n2,x,y,z\n"));
    ASSERT_EQ(table.rows.size(), 2);
    EXPECT_EQ(table.rows[0], fields({u"1"}));
    EXPECT_EQ(table.rows[1].size(), 4);
    EXPECT_EQ(table.value(QStringLiteral("id"), table.rows[0]), QStringLiteral("1"));
    EXPECT_EQ(table.value(QStringLiteral("note"), table.rows[0]), QString());
    EXPECT_EQ(table.value(QStringLiteral("note"), table.rows[1]), QStringLiteral("x"));
    // Names are matched by case, so ID finds no column and gives the same empty text as a missing
    // field.
    EXPECT_EQ(table.value(QStringLiteral("ID"), table.rows[1]), QString());
    EXPECT_EQ(table.value(QStringLiteral("id"), table.rows[1]), QStringLiteral("2"));
}

TEST(CSVReader, ValueFindsAColumnNamedInAnotherCanonicalForm) {
    // The header holds a decomposed é; the name asked for is precomposed.
    const auto table = CSVReader::parse(QStringLiteral("id,cafe\u0301,caf\u00E9\n1,x,y\n"));
    // Both é columns match the name canonically, and the earlier one wins: x from the second
    // column, not y from the third.
    EXPECT_EQ(table.value(QStringLiteral("caf\u00E9"), table.rows[0]), QStringLiteral("x"));
    EXPECT_EQ(table.value(QStringLiteral("cafe"), table.rows[0]), QString());
}

TEST(CSVReader, TablesCompareTheirTextsByCanonicalEquivalence) {
    EXPECT_EQ(CSVReader::parse(QStringLiteral("caf\u00E9\nZo\u00EB\n")),
              CSVReader::parse(QStringLiteral("cafe\u0301\nZoe\u0308\n")));
    EXPECT_NE(CSVReader::parse(QStringLiteral("caf\u00E9\nZo\u00EB\n")),
              CSVReader::parse(QStringLiteral("cafe\nZoe\n")));
}

} // namespace
} // namespace vok
