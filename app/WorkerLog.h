// Logging category of the window's workers and device operations ("kvx.workers").
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcWorkers)
