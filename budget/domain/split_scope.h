#pragma once

namespace budget {

// Who carries a shared expense: nobody owes (solo), the household's funder covers it
// (funder), or it is split by one of the split modes among the included people (choose).
enum class SplitScope { solo, funder, choose };

}  // namespace budget
