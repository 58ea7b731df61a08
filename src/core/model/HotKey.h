#pragma once

#include <QStringView>

namespace vok {

// The global hot key as texts name it. Super rather than Ctrl: Ctrl+Alt+T opens a terminal on
// most desktops.
inline constexpr QStringView kHotKeyText = u"Super+Alt+T";

} // namespace vok
