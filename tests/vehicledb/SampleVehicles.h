#pragma once

#include <QDateTime>
#include <vector>

#include "vehicledb/VehicleDatabase.h"

namespace kvxtest {

// Realistic vehicle rows for screenshots and benchmarks: Russian brands, models and colours,
// VINs of the allowed characters, ICCIDs and IMEIs of the right lengths. The same seed gives the
// same rows; the n-th row is dated step seconds before newest.
std::vector<kvx::VehicleRecord> SampleVehicles(int count, const QDateTime& newest, int stepSeconds,
                                               unsigned seed = 1);

// Writes the rows into a new database file at path (one transaction).
void WriteSampleDatabase(const QString& path, const std::vector<kvx::VehicleRecord>& rows);

}  // namespace kvxtest
