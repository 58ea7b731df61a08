#pragma once

// What the application's tests share: the studio's projects and one computer's model. One
// definition each, so that tests compiled in one batch never meet two of them.

#include "model/ModelHarness.h"
#include "model/Project.h"

#include <gtest/gtest.h>

#include <memory>

namespace vok::testing {

// Two clients' projects and one without a client.
inline const Project kFacade{.serial = QStringLiteral("P26014"),
                             .name = QStringLiteral("Facade"),
                             .clientName = QStringLiteral("Harbour Lofts")};
inline const Project kLibrary{.serial = QStringLiteral("P26021"),
                              .name = QStringLiteral("Reading room"),
                              .clientName = QStringLiteral("City Library")};
inline const Project kKiosk{.serial = QStringLiteral("P26030"), .name = QStringLiteral("Kiosk")};

// One computer's model on virtual time, from Wednesday morning unless the test says otherwise.
// Members end in reverse order: a test's own (views on the model) first, then the model, then
// the computer, which lets the model's last jobs end before its time goes.
struct OneComputer {
    explicit OneComputer(Instant start = kWednesdayMorning)
        : time(std::make_shared<VirtualTime>(start)) {}

    EarlierJobsEnded earlierJobsEnded;
    std::shared_ptr<VirtualTime> time;
    Computer computer{time};
    std::unique_ptr<AppModel> model = computer.makeModel();
};

// A test on one computer's model.
class ModelTest : public ::testing::Test, public OneComputer {
protected:
    using OneComputer::OneComputer;
};

} // namespace vok::testing
