/*
 * Plays the session sounds through one libcanberra context that lives as long as the object.
 */
#include "app/desktop/CanberraSounds.h"

#include <canberra.h>

namespace vok {

CanberraSounds::CanberraSounds() {
    // A null m_context marks the failure; play and the destructor test for it before they touch
    // the library.
    if (ca_context_create(&m_context) != CA_SUCCESS)
        m_context = nullptr;
    else
        ca_context_change_props(m_context, CA_PROP_APPLICATION_NAME, "Vok", CA_PROP_APPLICATION_ID,
                                "nl.tamwick.Vok", nullptr);
}

CanberraSounds::~CanberraSounds() {
    if (m_context)
        ca_context_destroy(m_context);
}

const char* CanberraSounds::eventId(Sound sound) {
    // Whatever is not tink gets "complete", and play picks its description by the same test.
    return sound == Sound::tink ? "message" : "complete";
}

void CanberraSounds::play(Sound sound) {
    if (!m_context)
        return;
    // Asynchronous: returns at once; an error (no device, no sound) is silence.
    ca_context_play(m_context, 0, CA_PROP_EVENT_ID, eventId(sound), CA_PROP_EVENT_DESCRIPTION,
                    sound == Sound::tink ? "Session started" : "Session ended", nullptr);
}

} // namespace vok
