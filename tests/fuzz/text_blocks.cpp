// The shared text blocks and the column tables of a read, over runs of texts of any length and
// any bytes: every text reads exactly as the same bytes decoded alone, while the tables live
// and after they have gone.
//
// An input is a run of texts, each three bytes and then its bytes: a length (two bytes, low
// first, up to 12,000), where it is read (blocks alone, a column of notes kept in blocks, a
// column of its own), and the text's bytes, the rest of the input repeated as needed.

#include "FuzzSupport.h"
#include "store/TextInterner.h"

#include <string>
#include <string_view>
#include <vector>

using namespace vok;

namespace {

bool sameAsAlone(const QString& text, const std::string& utf8) {
    const QString alone = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    return text.size() == alone.size() &&
           std::char_traits<char16_t>::compare(reinterpret_cast<const char16_t*>(text.constData()),
                                               reinterpret_cast<const char16_t*>(alone.constData()),
                                               std::size_t(text.size())) == 0 &&
           text.constData()[text.size()] == QChar(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> inputs;
    std::vector<QString> texts;
    {
        TextBlocks blocks;
        TextInterner notes(16, &blocks);
        TextInterner column;
        std::size_t at = 0;
        while (at + 3 <= input.size() && inputs.size() < 500) {
            const std::size_t length =
                (std::uint8_t(input[at]) | std::size_t(std::uint8_t(input[at + 1])) << 8) % 12001;
            const int where = std::uint8_t(input[at + 2]) % 3;
            at += 3;
            const std::string_view rest = input.substr(at);
            std::string text;
            text.reserve(length);
            while (!rest.empty() && text.size() < length)
                text.append(rest.substr(0, length - text.size()));
            at += std::min(length, rest.size());
            const std::string_view bytes(text);
            texts.push_back(where == 0   ? blocks.text(bytes)
                            : where == 1 ? notes.text(bytes)
                                         : column.text(bytes));
            fuzz::require(sameAsAlone(texts.back(), text));
            inputs.push_back(std::move(text));
        }
    }
    for (std::size_t i = 0; i < texts.size(); ++i)
        fuzz::require(sameAsAlone(texts[i], inputs[i]));
    return 0;
}
