// An hours archive ("vok" file) that a person opens.

#include "FuzzSupport.h"
#include "export/HoursArchive.h"

using namespace vok;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input = fuzz::bytes(data, size);
    const HoursArchive::FileKind kind = HoursArchive::kindOf(input);
    fuzz::tolerate([&] {
        const HoursArchive archive = HoursArchive::read(input);
        // Whatever reads as an archive says so when peeked at.
        fuzz::require(kind == HoursArchive::FileKind::hours);
        archive.span();
        archive.seconds();
        // What was read writes again and reads back.
        HoursArchive::read(archive.encoded());
    });
    return 0;
}
