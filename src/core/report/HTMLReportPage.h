#pragma once

namespace vok::reportpage {

// The fixed parts of the studio report page, ASCII only (other characters as escapes).
// The style sheet.
extern const char style[];
// Reads the rows element into TEXT, DAYS, PROJECTS and the columns of ROWS.
extern const char rowsReader[];
// The page's program; it runs after the rows are read and the constants BUCKETS and BY_MONTH.
extern const char program[];

} // namespace vok::reportpage
