/*
 * Defines the logging category lcVehicleDb under the name "kvx.vehicledb".
 */
#include "vehicledb/VehicleDbLog.h"

Q_LOGGING_CATEGORY(lcVehicleDb, "kvx.vehicledb")
