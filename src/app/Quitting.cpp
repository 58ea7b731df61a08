/*
 * Ends the program in order: the app leaves the desktop, the instance is released, then the
 * process ends.
 */
#include "app/Quitting.h"

#include "app/VokApp.h"
#include "app/desktop/ProcessEnd.h"
#include "app/desktop/SingleInstance.h"

#include <QWidget> // the windows VokApp holds

namespace vok {

void endProgram(VokApp& app, SingleInstance& instance, InstanceLock& lock, int result) {
    app.leaveDesktop();
    instance.release();
    endProcess(result, &lock);
}

} // namespace vok
