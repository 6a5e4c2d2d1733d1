#pragma once

#include <QLoggingCategory>

// The configuration subsystem's trace: every error it recovers from leaves a line here.
Q_DECLARE_LOGGING_CATEGORY(lcConfig)
