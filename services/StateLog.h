#pragma once

#include <QLoggingCategory>

// Failures of state polling and the state report that the code recovers from.
Q_DECLARE_LOGGING_CATEGORY(lcState)
