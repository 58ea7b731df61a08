#pragma once

namespace vok::reportpage {

// The fixed parts of the studio report page, ASCII only (other characters as escapes).
// The style sheet.
extern const char style[];
// The page's program; it runs after the constants ROWS, BUCKETS and BY_MONTH.
extern const char program[];

} // namespace vok::reportpage
