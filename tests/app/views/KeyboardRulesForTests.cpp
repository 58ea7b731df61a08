// The windows the view tests make follow the keyboard's rules, as the program's own windows do.
#include "app/views/components/KeyboardRules.h"

#include <gtest/gtest.h>

namespace {

class KeyboardRulesInEveryTest final : public ::testing::Environment {
public:
    void SetUp() override { vok::useKeyboardRules(); }
};

[[maybe_unused]] ::testing::Environment* const keyboardRulesInEveryTest =
    ::testing::AddGlobalTestEnvironment(new KeyboardRulesInEveryTest);

} // namespace
