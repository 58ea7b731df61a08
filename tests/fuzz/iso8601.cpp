// Internet date-time text as other computers and the update server write it.

#include "support/Iso8601.h"
#include "FuzzSupport.h"

#include <cmath>

using namespace vok;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    const std::optional<Instant> strict = parseIso8601(text);
    const std::optional<Instant> lenient = parseIso8601WithFractions(text);
    // The lenient reading takes everything the strict one takes, to the same moment.
    if (strict)
        fuzz::require(lenient == strict);
    // A moment read back from its own text is the same moment, to the whole second.
    for (const std::optional<Instant>& t : {strict, lenient}) {
        if (!t)
            continue;
        if (const std::optional<QString> written = tryIso8601String(*t))
            fuzz::require(parseIso8601(*written) == std::floor(*t));
    }
    return 0;
}
