// An hours archive compared with, and taken into, a store that already holds the sessions and
// projects of the seed archive.

#include "FuzzSupport.h"
#include "export/HoursArchive.h"
#include "export/ImportPlan.h"
#include "store/EntryStore.h"
#include "support/Iso8601.h"

#include <memory>

using namespace vok;

namespace {

// Reads the input as an archive first, so bytes that read rejects cost no store; then it fills a
// small in-memory store, plans the import against it and applies the plan to that same store.
// Nothing is compared afterwards: the calls only have to run through. A fixture time that does not
// parse becomes 0 instead of stopping the run.
Instant at(const char* text) {
    return parseIso8601(QString::fromLatin1(text)).value_or(0);
}

std::unique_ptr<EntryStore> storeWithHours() {
    std::unique_ptr<EntryStore> store = EntryStore::inMemory();
    store->addManualProject(Project{QStringLiteral("P24001"), QStringLiteral("Website"),
                                    QStringLiteral("Acme"), true, at("2024-01-02T08:00:00Z"),
                                    at("2024-01-02T08:00:00Z")});
    TimeEntry entry;
    entry.id = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    entry.machineName = QStringLiteral("Studio Mac");
    entry.startedAt = at("2024-03-05T09:00:00Z");
    entry.endedAt = at("2024-03-05T10:30:00Z");
    entry.projectSerial = QStringLiteral("P24001");
    entry.projectName = QStringLiteral("Website");
    entry.clientName = QStringLiteral("Acme");
    entry.createdAt = entry.startedAt;
    entry.updatedAt = *entry.endedAt;
    store->save(entry);
    // A session that overlaps others of the same morning without sharing their id.
    entry.id = QStringLiteral("0B3E2D6C-1F4A-4C3B-9A57-3C1D2E4F5A6B");
    // Only the id, start and end change; the project and both stamps carry over from the first
    // save, so updatedAt stays 10:30 though this session ends at 11:00. The two overlap from 10:00
    // to 10:30.
    entry.startedAt = at("2024-03-05T10:00:00Z");
    entry.endedAt = at("2024-03-05T11:00:00Z");
    store->save(entry);
    return store;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::tolerate([&] {
        const HoursArchive archive = HoursArchive::read(fuzz::bytes(data, size));
        // Built anew for each input, so nothing imported in one run is there in the next.
        const std::unique_ptr<EntryStore> store = storeWithHours();
        const ImportPlan plan = ImportPlan::make(archive, *store);
        plan.isEmpty();
        plan.newEntries.seconds();
        ImportPlan::apply(plan, archive, *store, ImportPlan::Choices(true, true, true),
                          QStringLiteral("Fuzz"));
    });
    return 0;
}
