#pragma once

#include <QPointer>
#include <QStackedWidget>
#include <QWidget>
#include <utility>
#include <vector>

namespace kvxtest {

// Brings a page up in the stack of every tab widget above it, leaving the tabs and tab bars as
// they are (the editor's hidden pages have no tab to click), so that its controls can be seen,
// clicked and typed into. The stacks show what they showed before when it goes.
class PageInView {
public:
    explicit PageInView(QWidget* page) {
        for (QWidget* w = page; w->parentWidget() != nullptr; w = w->parentWidget()) {
            if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget())) {
                FShown.emplace_back(stack, stack->currentIndex());
                stack->setCurrentWidget(w);
            }
        }
    }
    ~PageInView() {
        for (const auto& [stack, index] : FShown) {
            if (stack != nullptr)
                stack->setCurrentIndex(index);
        }
    }
    PageInView(const PageInView&) = delete;
    PageInView& operator=(const PageInView&) = delete;

private:
    std::vector<std::pair<QPointer<QStackedWidget>, int>> FShown;
};

}  // namespace kvxtest
