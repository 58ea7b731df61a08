#include "app/desktop/CanberraSounds.h"

#include <gmock/gmock.h>

using namespace vok;

namespace {

// The theme's ids that the desktop's sound themes carry.
TEST(SoundsTest, UseTheFreedesktopThemeIds) {
    EXPECT_STREQ(CanberraSounds::eventId(Sound::tink), "message");
    EXPECT_STREQ(CanberraSounds::eventId(Sound::bottle), "complete");
}

// Test machines have no sound server: playing must return at once and fail silently.
TEST(SoundsTest, WithoutASoundServerPlayingIsSilence) {
    CanberraSounds sounds;
    sounds.play(Sound::tink);
    sounds.play(Sound::bottle);
    SUCCEED();
}

} // namespace
