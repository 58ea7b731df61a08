// An invitation file that a person opens to join a studio.

#include "FuzzSupport.h"
#include "model/StudioInvite.h"

using namespace vok;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::tolerate([&] {
        const StudioInvite invite = StudioInvite::read(fuzz::bytes(data, size));
        invite.volumeName();
        if (invite.volumeAddress)
            StudioInvite::comparable(*invite.volumeAddress);
        // What was read writes again and reads back.
        StudioInvite::read(invite.encoded());
    });
    return 0;
}
