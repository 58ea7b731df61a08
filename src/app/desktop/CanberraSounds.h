#pragma once

#include "app/model/Desktop.h"

struct ca_context;

namespace vok {

// The desktop's sound theme through libcanberra: a session's start is the theme's "message",
// its end "complete". Without a sound server or the sound, nothing is heard and nothing fails.
class CanberraSounds final : public Sounds {
public:
    CanberraSounds();
    ~CanberraSounds() override;
    CanberraSounds(const CanberraSounds&) = delete;
    CanberraSounds& operator=(const CanberraSounds&) = delete;

    void play(Sound sound) override;

    // The sound theme's event id for a sound.
    static const char* eventId(Sound sound);

private:
    ca_context* m_context = nullptr;
};

} // namespace vok
