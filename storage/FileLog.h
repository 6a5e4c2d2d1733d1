#pragma once

#include <QLoggingCategory>

// The file writer's trace: old content put back after a save that was cut off, journals dropped.
Q_DECLARE_LOGGING_CATEGORY(lcFiles)
