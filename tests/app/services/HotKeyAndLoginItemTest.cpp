/*
 * Runs the global hot key and the login entry over fake back-ends and checks both the outcome and
 * how often the desktop was called. A Keys object gives the hot key its back-ends and keeps plain
 * pointers to them, so a test can set the answers of the next grabs, press keys and count grabs
 * and releases. The fakes answer at once, so most results are checked right after the call; only a
 * grab held back by a Wake has to be waited for with settle(). The login entry is checked with a
 * table of states, wishes and refusals.
 */
#include "ServiceFakes.h"
#include "app/services/GlobalHotKey.h"
#include "app/services/LoginItem.h"

#include <gmock/gmock.h>

using namespace vok;
using namespace vok::testing;

namespace {

struct Keys {
    // The hot key owns the back-ends; the pointers kept in `backends` have the same order and are
    // good only as long as `hotKey` lives.
    explicit Keys(int count) {
        std::vector<std::unique_ptr<HotKeyBackend>> owned;
        for (int i = 0; i < count; ++i) {
            backends.push_back(new FakeHotKey);
            owned.emplace_back(backends.back());
        }
        hotKey = std::make_unique<GlobalHotKey>(std::move(owned));
    }
    std::vector<FakeHotKey*> backends;
    std::unique_ptr<GlobalHotKey> hotKey;
    int presses = 0;
    // Captures `this`, and registerAction() gets a copy of it, so a Keys must stay where it was
    // built.
    std::function<void()> count = [this] { ++presses; };
};

TEST(GlobalHotKeyTest, ASecondRegistrationOnlyReplacesTheAction) {
    Keys keys(1);
    int first = 0;
    keys.hotKey->registerAction([&] { ++first; });
    keys.hotKey->registerAction(keys.count);
    keys.backends[0]->press();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(keys.presses, 1);
    // The second registration swaps the action without asking the desktop again.
    EXPECT_EQ(keys.backends[0]->grabs, 1);

    keys.hotKey->unregister();
    EXPECT_FALSE(keys.backends[0]->held);
    // The fake emits a press whether or not the key is held, so an unchanged count shows that the
    // hot key itself no longer reacts.
    keys.backends[0]->press();
    EXPECT_EQ(keys.presses, 1);
    keys.hotKey->unregister(); // nothing held: nothing happens
    EXPECT_EQ(keys.backends[0]->releases, 1);

    keys.hotKey->registerAction(keys.count);
    EXPECT_EQ(keys.backends[0]->grabs, 2);
    keys.backends[0]->press();
    EXPECT_EQ(keys.presses, 2);
}

TEST(GlobalHotKeyTest, ARetryAfterAFailedGrabLeavesOneHandler) {
    Keys keys(1);
    // The desktop refused the grab, yet the part it took still delivers presses.
    keys.backends[0]->grabAnswers = {false, true};
    keys.hotKey->registerAction(keys.count);
    EXPECT_FALSE(keys.hotKey->isRegistered());
    EXPECT_FALSE(keys.hotKey->isAvailable());
    // A refused grab is released as well, which gives back whatever part of it the desktop took.
    EXPECT_EQ(keys.backends[0]->releases, 1);
    keys.backends[0]->press();
    EXPECT_EQ(keys.presses, 0);

    keys.hotKey->registerAction(keys.count);
    EXPECT_TRUE(keys.hotKey->isRegistered());
    EXPECT_TRUE(keys.hotKey->isAvailable());
    keys.backends[0]->press();
    // Exactly one: a handler left over from the refused attempt would make this press count twice.
    EXPECT_EQ(keys.presses, 1);
}

TEST(GlobalHotKeyTest, TheFirstBackEndThatGrabsHoldsTheKeyAndALostKeyMovesOn) {
    Keys keys(3);
    // Two refusals, because a search after the key is lost may ask this back-end again, and the
    // fake grants a grab once its answers run out.
    keys.backends[0]->grabAnswers = {false, false};
    keys.hotKey->registerAction(keys.count);
    EXPECT_FALSE(keys.backends[0]->held);
    EXPECT_TRUE(keys.backends[1]->held);
    EXPECT_EQ(keys.backends[2]->grabs, 0);
    keys.backends[0]->press(); // a refused back-end is not listened to
    keys.backends[1]->press();
    EXPECT_EQ(keys.presses, 1);

    // The back-end that lost the key refuses from here on, so only the third can take over.
    keys.backends[1]->grabAnswers = {false};
    Q_EMIT keys.backends[1]->lost();
    EXPECT_TRUE(keys.backends[2]->held);
    keys.backends[1]->press();
    keys.backends[2]->press();
    // One more than before: the press of the second back-end is no longer heard, that of the third
    // is.
    EXPECT_EQ(keys.presses, 2);
}

TEST(GlobalHotKeyTest, AGrabStillUnansweredWhenGivenUpGivesTheKeyBack) {
    Keys keys(1);
    Wake answer;
    // grab() counts itself before it waits, so `grabs` is already 1 while the answer is still
    // open.
    keys.backends[0]->answerAfter = &answer;
    keys.hotKey->registerAction(keys.count);
    EXPECT_FALSE(keys.hotKey->isRegistered());
    keys.hotKey->registerAction(keys.count); // no second grab while one is under way
    EXPECT_EQ(keys.backends[0]->grabs, 1);
    keys.hotKey->unregister();
    answer.finish();
    // The late answer sets `held` in the fake, so the release has to follow the answer for the key
    // to end up free.
    ASSERT_TRUE(settle([&] { return keys.backends[0]->releases == 1; }));
    EXPECT_FALSE(keys.backends[0]->held);
    EXPECT_FALSE(keys.hotKey->isRegistered());
    keys.backends[0]->press();
    EXPECT_EQ(keys.presses, 0);

    // Registered again before the answer came: the key is grabbed anew.
    Wake later;
    keys.backends[0]->answerAfter = &later;
    keys.hotKey->registerAction(keys.count);
    keys.hotKey->unregister();
    keys.hotKey->registerAction(keys.count);
    later.finish();
    ASSERT_TRUE(settle([&] { return keys.hotKey->isRegistered(); }));
    EXPECT_TRUE(keys.backends[0]->held);
    // One grab from the first half, one given up while waiting, and one for the registration that
    // stands.
    EXPECT_EQ(keys.backends[0]->grabs, 3);
    keys.backends[0]->press();
    EXPECT_EQ(keys.presses, 1);
}

TEST(LoginItemTest, ChangesTheEntryOnlyWhenItDiffers) {
    // `refusal` is what the back-end answers, `answer` what set() must pass on; no value means
    // success. `calls` counts enabling and disabling together.
    const struct {
        const char* what;
        bool enabled;
        bool wanted;
        std::optional<QString> refusal;
        int calls;
        std::optional<QString> answer;
        bool after;
    } cases[] = {
        {"on while on", true, true, std::nullopt, 0, std::nullopt, true},
        {"off while off", false, false, std::nullopt, 0, std::nullopt, false},
        {"on while off", false, true, std::nullopt, 1, std::nullopt, true},
        {"off while on", true, false, std::nullopt, 1, std::nullopt, false},
        {"refused", false, true, QStringLiteral("No room."), 1, QStringLiteral("No room."), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto backend = std::make_shared<FakeAutostart>();
        backend->enabled = c.enabled;
        backend->refusal = c.refusal;
        LoginItem item(backend);
        // The entry is brought up to date once, as the service starts.
        EXPECT_EQ(backend->updates, 1);
        EXPECT_EQ(item.set(c.wanted), c.answer);
        EXPECT_EQ(backend->calls, c.calls);
        EXPECT_EQ(item.isEnabled(), c.after);
    }
}

} // namespace
