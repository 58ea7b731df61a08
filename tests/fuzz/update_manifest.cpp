// The update server's manifest.

#include "FuzzSupport.h"
#include "update/UpdateManifest.h"

using namespace vok;

// Parses the input as a manifest, asks for its note items, then parses its own JSON output again
// without comparing.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::tolerate([&] {
        const UpdateManifest manifest = UpdateManifest::fromJson(fuzz::bytes(data, size));
        manifest.noteItems();
        UpdateManifest::fromJson(toJson(manifest.toJson()));
    });
    return 0;
}
