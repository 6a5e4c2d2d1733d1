#pragma once

#include <QLoggingCategory>

// The vehicle database's failures, as they are shown to the user.
Q_DECLARE_LOGGING_CATEGORY(lcVehicleDb)
