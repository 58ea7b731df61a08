// Reading a row's values and comparing the bytes of texts read, as the store's bulk reads do.
#include "store/SQLiteDatabase.h"
#include "store/TextInterner.h"

#include <gmock/gmock.h>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

using vok::SQLiteDatabase;

// Lengths 0 to 25 cover up to three whole steps with different remainders, such as 25 = 3 * 8 + 1.
TEST(SameBytes, AgreesWithMemcmpAtEveryLengthAndEveryPosition) {
    // Lengths around the eight-byte steps; a difference at each position, in the high bit too.
    for (std::size_t length = 0; length <= 25; ++length) {
        std::string a(length, 'x');
        for (std::size_t i = 0; i < length; ++i)
            a[i] = static_cast<char>('a' + i);
        std::string b = a;
        EXPECT_TRUE(vok::sameBytes(a.data(), b.data(), length)) << length;
        for (std::size_t i = 0; i < length; ++i) {
            for (const char flip : {'\x01', '\x80'}) {
                // Restored for each flip, so exactly one byte differs: 'a' (0x61) becomes 0x60
                // with the low bit flipped and 0xE1 with the high one.
                b = a;
                b[i] = static_cast<char>(b[i] ^ flip);
                EXPECT_FALSE(vok::sameBytes(a.data(), b.data(), length)) << length << " at " << i;
                EXPECT_NE(std::memcmp(a.data(), b.data(), length), 0);
            }
        }
    }
}

TEST(SQLiteRow, ReadsTextsAndMomentsAsStoredNullsIncluded) {
    SQLiteDatabase db(QStringLiteral(":memory:"));
    struct Read {
        bool isNull;
        std::optional<double> real;
        std::string utf8;
        QString text;
        bool textIsNull;
    };
    std::vector<Read> reads;
    db.forEachRow(
        QStringLiteral("SELECT NULL UNION ALL SELECT 0.0 UNION ALL SELECT 42 UNION ALL "
                       "SELECT 1.5 UNION ALL SELECT '' UNION ALL SELECT 'Caf\u00E9';"),
        {}, [&](const SQLiteDatabase::Row& row) {
            const std::optional<double> real = row.optionalReal(0);
            const std::string_view utf8 = row.utf8(0);
            const QString text = row.text(0);
            // The bytes are copied into a std::string because utf8 is a mere view, which must not
            // be relied on once the row has passed.
            reads.push_back({row.isNull(0), real, std::string(utf8), text, text.isNull()});
            return true;
        });
    ASSERT_EQ(reads.size(), 6u);
    EXPECT_TRUE(reads[0].isNull);
    EXPECT_EQ(reads[0].real, std::nullopt);
    EXPECT_TRUE(reads[0].textIsNull);
    // A stored zero is a value and must not be taken for NULL.
    EXPECT_EQ(reads[1].real, std::optional<double>(0.0));
    EXPECT_EQ(reads[2].real, std::optional<double>(42.0));
    // The integer keeps its own text even after being read as a real: 42, not 42.0.
    EXPECT_EQ(reads[2].utf8, "42");
    EXPECT_EQ(reads[3].real, std::optional<double>(1.5));
    EXPECT_EQ(reads[4].utf8, "");
    // An empty text stays distinct from NULL, which gives a null QString.
    EXPECT_FALSE(reads[4].textIsNull);
    // The accented letter takes two bytes, so the same text is five bytes here and four characters
    // in the QString.
    EXPECT_EQ(reads[5].utf8, "Caf\xC3\xA9");
    EXPECT_EQ(reads[5].text, QStringLiteral("Caf\u00E9"));
}
