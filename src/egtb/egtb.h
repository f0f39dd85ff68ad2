// Endgame tables: presence test, loading on demand and release.
#pragma once

namespace velmo {

// Frees every loaded table; the next probe loads what it needs afresh.
void ReleaseTables();

}  // namespace velmo
