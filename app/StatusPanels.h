#pragma once

#include <QStatusBar>
#include <functional>
#include <vector>

namespace kvx {

// A status bar divided into fixed panels side by side, each with a text, a width in pixels and
// an alignment. Panels marked owner-drawn are painted by drawPanel; the others show their text.
class PanelStatusBar : public QStatusBar {
    Q_OBJECT
public:
    struct Panel {
        QString text;
        int width = 0;
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
        bool ownerDrawn = false;
    };

    explicit PanelStatusBar(QWidget* parent = nullptr);

    void setPanels(std::vector<Panel> panels);
    int panelCount() const { return static_cast<int>(panels_.size()); }
    QString panelText(int index) const;
    void setPanelText(int index, const QString& text);
    int panelWidth(int index) const;
    void setPanelWidth(int index, int width);
    // The rectangle a panel occupies, from the left edge, panels in order.
    QRect panelRect(int index) const;

    // Paints an owner-drawn panel; the painter starts with the bar's own font.
    std::function<void(QPainter&, int index, const QRect& rect)> drawPanel;

Q_SIGNALS:
    void mouseMoved(QPoint pos);
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    bool valid(int index) const { return index >= 0 && index < panelCount(); }
    std::vector<Panel> panels_;
};

}  // namespace kvx
