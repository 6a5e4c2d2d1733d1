#pragma once

#include <QString>

class QWidget;

namespace kvxtest {

// Saves what the widget shows as <build>/screenshots/<name>.png and returns the path
// (empty when it could not be written).
QString SaveScreenshot(QWidget& widget, const QString& name);

}  // namespace kvxtest
