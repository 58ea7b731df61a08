#include "app/Quitting.h"

#include "app/VokApp.h"
#include "app/desktop/ProcessEnd.h"
#include "app/desktop/SingleInstance.h"

#include <QWidget> // the windows VokApp holds

namespace vok {

void endProgram(VokApp& app, SingleInstance& instance, int result) {
    app.leaveDesktop();
    instance.release();
    endProcess(result);
}

} // namespace vok
