#include "store/TextInterner.h"

#include <gmock/gmock.h>

#include <random>
#include <string>
#include <string_view>

using vok::TextBlocks;
using vok::TextInterner;

namespace {

std::string_view bytes(const std::string& s) {
    return std::string_view(s.data(), s.size());
}

// Exactly what decoding each text alone gives, null-ness included.
void expectDecodedAlone(const QString& text, std::string_view utf8) {
    const QString alone = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    EXPECT_EQ(text.isNull(), alone.isNull());
    EXPECT_EQ(text.toStdU16String(), alone.toStdU16String());
    EXPECT_EQ(text.constData()[text.size()], QChar(0)) << "ends in a NUL as any QString";
}

} // namespace

TEST(TextInterner, TextsThatDifferInAnyByteStayApart) {
    // Canonically equivalent, differently cased, cut at a NUL, malformed: each pair differs
    // in its bytes and must come back as its own text, whatever was read first.
    const std::string pairs[][2] = {
        {"Caf\xC3\xA9", "Cafe\xCC\x81"},          {"Acme", "acme"}, {std::string("a\0b", 3), "a"},
        {"\xFF\xFE", "\xEF\xBF\xBD\xEF\xBF\xBD"}, {"P-1", "P-1 "},
    };
    for (const bool inBlocks : {false, true}) {
        for (const auto& pair : pairs) {
            TextBlocks blocks;
            TextInterner texts(TextInterner::kTrialSize, inBlocks ? &blocks : nullptr);
            const QString first = texts.text(bytes(pair[0]));
            const QString second = texts.text(bytes(pair[1]));
            const QString firstAgain = texts.text(bytes(pair[0]));
            expectDecodedAlone(first, bytes(pair[0]));
            expectDecodedAlone(second, bytes(pair[1]));
            expectDecodedAlone(firstAgain, bytes(pair[0]));
            EXPECT_EQ(texts.size(), 2u);
        }
    }
}

TEST(TextInterner, EmptyAndAbsentTextsKeepTheirNullness) {
    TextInterner texts;
    const char* empty = "";
    EXPECT_TRUE(texts.text(std::string_view()).isNull());
    EXPECT_FALSE(texts.text(std::string_view(empty, 0)).isNull());
    EXPECT_TRUE(texts.text(std::string_view(empty, 0)).isEmpty());
}

TEST(TextInterner, EqualBytesShareOneStringThroughGrowth) {
    TextInterner texts;
    std::vector<std::string> keys;
    for (int i = 0; i < 5000; ++i)
        keys.push_back("Project " + std::to_string(i));
    // Each text comes twice in a row, as a project's sessions do: the table keeps holding.
    std::vector<QString> first;
    for (const std::string& key : keys) {
        first.push_back(texts.text(bytes(key)));
        EXPECT_EQ(texts.text(bytes(key)).constData(), first.back().constData());
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const QString again = texts.text(bytes(keys[i]));
        expectDecodedAlone(again, bytes(keys[i]));
        EXPECT_EQ(again.constData(), first[i].constData()) << keys[i];
    }
    EXPECT_EQ(texts.size(), keys.size());
}

TEST(TextInterner, AColumnOfUniqueTextsSoonStopsBeingHeldButReadsRight) {
    TextInterner texts;
    const std::string repeated = "meeting";
    const QString held = texts.text(bytes(repeated));
    for (int i = 0; i < 5000; ++i) {
        const std::string note = "note " + std::to_string(i);
        expectDecodedAlone(texts.text(bytes(note)), bytes(note));
    }
    EXPECT_LE(texts.size(), TextInterner::kTrialSize + 1);
    // What it held before it stopped is still shared.
    EXPECT_EQ(texts.text(bytes(repeated)).constData(), held.constData());
}

TEST(TextInterner, TheTrialSizeBoundsUniqueTextsButNotAColumnThatRepeats) {
    for (const std::size_t trial : {std::size_t(16), std::size_t(256), TextInterner::kTrialSize}) {
        SCOPED_TRACE(trial);
        TextInterner unique(trial);
        TextInterner repeating(trial);
        QString firstRead;
        for (int i = 0; i < 6000; ++i) {
            const std::string note = "note " + std::to_string(i);
            expectDecodedAlone(unique.text(bytes(note)), bytes(note));
            // Each text three times over, two in three already held: past any trial.
            const std::string project = "Project " + std::to_string(i / 3);
            const QString text = repeating.text(bytes(project));
            expectDecodedAlone(text, bytes(project));
            if (i % 3 == 0)
                firstRead = text;
            else
                EXPECT_EQ(text.constData(), firstRead.constData()) << project;
        }
        EXPECT_LE(unique.size(), trial + 1);
        EXPECT_EQ(repeating.size(), 2000u);
    }
}

TEST(TextBlocks, TextsThatShareABlockReadChangeAndOutliveItAsAnyOther) {
    std::vector<std::string> inputs{"", "Caf\xC3\xA9", std::string("a\0b", 3),
                                    std::string(3000, 'x')};
    for (int i = 0; i < 3000; ++i) // ids and notes over several blocks
        inputs.push_back(i % 2 ? "E621E1F8-C36C-495A-93FC-0C247A3E" + std::to_string(1000 + i)
                               : "note " + std::to_string(i));
    std::vector<QString> texts;
    {
        TextBlocks blocks;
        EXPECT_TRUE(blocks.text(std::string_view()).isNull());
        for (const std::string& input : inputs)
            texts.push_back(blocks.text(bytes(input)));
    }
    for (std::size_t i = 0; i < inputs.size(); ++i)
        expectDecodedAlone(texts[i], bytes(inputs[i]));
    // A change to one text copies it first and leaves its neighbours alone, also when its
    // block has no other holder left.
    texts[10][0] = u'N';
    texts[11].append(QStringLiteral(" changed"));
    texts[12].replace(0, 4, QStringLiteral("x"));
    texts[13].squeeze();
    for (std::size_t i = 14; i + 1 < texts.size(); ++i)
        texts[i] = QString();
    texts.back().append(QString(5000, u'y'));
    texts.back().prepend(QStringLiteral("z"));
    EXPECT_EQ(texts[9], QString::fromStdString(inputs[9]));
    EXPECT_EQ(texts[10], QStringLiteral("N") + QString::fromStdString(inputs[10]).mid(1));
    EXPECT_EQ(texts[11], QString::fromStdString(inputs[11]) + QStringLiteral(" changed"));
    EXPECT_EQ(texts[12], QStringLiteral("x") + QString::fromStdString(inputs[12]).mid(4));
    EXPECT_EQ(texts[13], QString::fromStdString(inputs[13]));
    EXPECT_EQ(texts.back(),
              QStringLiteral("z") + QString::fromStdString(inputs.back()) + QString(5000, u'y'));
}

TEST(TextBlocks, HoldAnyTextOfAnyLengthAndEncodingInAnyOrder) {
    // Random runs of texts, each of a random length around every block size and of random
    // bytes (plain letters, multi-byte characters, malformed bytes), read in blocks alone and
    // as a column of notes: every text comes back exactly, also once all are read.
    const int lengths[] = {0,    1,    36,   200,  511,  512,  513,  1023, 1024,
                           1025, 1500, 2047, 2048, 2049, 4095, 8191, 8192, 9000};
    const char* const pieces[] = {"a", "Z", " ", "é", "€", "𝄞", "\xFF", "\xC3"};
    std::mt19937 random(47);
    for (int run = 0; run < 40; ++run) {
        SCOPED_TRACE(run);
        std::vector<std::string> inputs;
        const int count = 1 + int(random() % 60);
        for (int i = 0; i < count; ++i) {
            const int target =
                random() % 2 ? lengths[random() % std::size(lengths)] : int(random() % 3000);
            const bool ascii = random() % 3 != 0;
            std::string text;
            while (int(text.size()) < target)
                text += ascii ? pieces[random() % 3] : pieces[random() % std::size(pieces)];
            text.resize(std::size_t(target)); // may cut a character: malformed bytes read too
            inputs.push_back(text);
        }
        std::vector<QString> texts;
        {
            TextBlocks blocks;
            TextInterner notes(16, &blocks);
            for (std::size_t i = 0; i < inputs.size(); ++i) {
                texts.push_back(i % 2 ? notes.text(bytes(inputs[i]))
                                      : blocks.text(bytes(inputs[i])));
                expectDecodedAlone(texts.back(), bytes(inputs[i]));
            }
        }
        for (std::size_t i = 0; i < inputs.size(); ++i)
            expectDecodedAlone(texts[i], bytes(inputs[i]));
    }
}
