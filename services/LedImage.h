#pragma once

#include <QWidget>

#include "services/StateView.h"

namespace kvx {

// An LED of the state page: green (index 33) or red (index 31), in colour or in grey when
// there is no data. Its hint is the widget's tool tip.
class TLedImage : public QWidget {
    Q_OBJECT
public:
    explicit TLedImage(QWidget* parent = nullptr);

    TLedLook look() const { return look_; }
    void setLook(const TLedLook& look);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TLedLook look_;
};

}  // namespace kvx
