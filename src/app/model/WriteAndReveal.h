#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>

namespace vok {

class AppModel;

// Runs `write` on a worker, then shows on the model its failure, or `success` with `written`
// shown in the file manager. Nothing is shown when the model went meanwhile.
QCoro::Task<> writeAndReveal(QPointer<AppModel> model, std::function<void()> write, QString written,
                             QString success);

} // namespace vok
