#pragma once
// The window's scan result after folders went to the Trash: moved clutter
// leaves its project (whose size drops by it), a moved project leaves the
// list together with every project found inside it, and the impact report
// of every touched project is dropped so it is made again.

#include "cleanup/Journal.h"
#include "projects/ImpactReport.h"
#include "projects/Scan.h"

#include <map>
#include <string>

namespace Trashed {

void apply(Scan::Outcome& result, std::map<std::string, ImpactReport::Outcome>& reports, const TrashBatch& batch);

// The path is a gone path or lies inside one.
bool isGone(const std::string& path, const std::vector<std::string>& gone);

}  // namespace Trashed
