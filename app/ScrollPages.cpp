#include "app/ScrollPages.h"

#include <QLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kvx {

void ScrollPageContent(QWidget& page) {
    auto* sheet = new QWidget;
    sheet->setObjectName(page.objectName() + QStringLiteral("Sheet"));
    // Handing the layout over moves the widgets it manages along with it; widgets the page holds
    // outside its layout follow at their places, shown or hidden as they were.
    if (QLayout* content = page.layout())
        sheet->setLayout(content);
    for (QWidget* child : page.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow())
            continue;
        const bool hidden = child->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
                            child->testAttribute(Qt::WA_WState_Hidden);
        child->setParent(sheet);
        if (!hidden)
            child->show();
    }
    auto* area = new QScrollArea(&page);
    area->setObjectName(page.objectName() + QStringLiteral("Scroll"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(sheet);
    auto* fill = new QVBoxLayout(&page);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(area);
}

}  // namespace kvx
