// The records other computers write into the studio folder: each decoder reads the same bytes,
// so one corpus of all their kinds serves them all.

#include "FuzzSupport.h"
#include "sync/CatalogShard.h"
#include "sync/LegacyCatalog.h"
#include "sync/PeerMeta.h"
#include "sync/SharedTasks.h"
#include "sync/TimesheetFolder.h"

using namespace vok;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input = fuzz::bytes(data, size);
    fuzz::tolerate([&] { PeerMeta::decode(PeerMeta::decode(input).encoded()); });
    fuzz::tolerate([&] { CatalogShard::decode(CatalogShard::decode(input).encoded()); });
    fuzz::tolerate([&] { LegacyCatalog::decode(LegacyCatalog::decode(input).encoded()); });
    fuzz::tolerate([&] { SharedTasks::decode(SharedTasks::decode(input).encoded()); });
    if (const auto marker = TimesheetFolder::Marker::decode(input))
        TimesheetFolder::Marker::decode(marker->encoded());
    return 0;
}
