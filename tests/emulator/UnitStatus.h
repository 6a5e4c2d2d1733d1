// What the unit reports on "status".
#pragma once

#include <string>
#include <vector>

namespace kvxemu {

struct UnitStatus {
    // One data line each, in this order; none when the unit has nothing to report.
    std::vector<std::string> entries;
};

}  // namespace kvxemu
