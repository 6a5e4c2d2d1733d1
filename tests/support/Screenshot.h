#pragma once

#include <QString>

class QPoint;
class QWidget;

namespace kvxtest {

// Saves what the widget shows as <build>/screenshots/<name>.png and returns the path
// (empty when it could not be written).
QString SaveScreenshot(QWidget& widget, const QString& name);

// The same with the mouse pointer drawn at `pointer` (in the widget's coordinates), for pictures
// of what the pointer is over: a grab shows no pointer.
QString SaveScreenshot(QWidget& widget, const QString& name, const QPoint& pointer);

}  // namespace kvxtest
