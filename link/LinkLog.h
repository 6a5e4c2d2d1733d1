#pragma once

#include <QLoggingCategory>

// Failures of the device link that it recovers from.
Q_DECLARE_LOGGING_CATEGORY(lcLink)
