#pragma once

#include <QString>
#include <system_error>

namespace vok {

enum class SwapMethod { exchange, twoRenames };

// Puts the folder at `replacement` in place of the one at `target`, atomically where the file
// system can exchange two names (renameat2 RENAME_EXCHANGE): afterwards `replacement` holds
// the old folder. Where it cannot, the old folder is first moved to `aside` and the
// replacement renamed into place (moved back if that fails). Both paths must lie on one file
// system. Returns the method used; throws std::system_error.
SwapMethod swapFolders(const QString& replacement, const QString& target, const QString& aside,
                       bool tryExchange = true);

} // namespace vok
