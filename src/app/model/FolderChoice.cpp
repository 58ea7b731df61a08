/*
 * Copies share one atomic flag, so end() on one makes require() throw for the others, also on a
 * worker.
 */
#include "app/model/FolderChoice.h"

namespace vok {

FolderChoice::Ended::Ended()
    : Error(QStringLiteral("Sharing was turned off or another studio folder was chosen, so "
                           "nothing more was written to the earlier one.")) {}

FolderChoice FolderChoice::made() {
    FolderChoice choice;
    choice.m_ended = std::make_shared<std::atomic<bool>>(false);
    return choice;
}

void FolderChoice::require() const {
    if (!stands())
        throw Ended();
}

void FolderChoice::end() const {
    // A default choice has no flag, so ending it does nothing.
    if (m_ended)
        m_ended->store(true);
}

} // namespace vok
