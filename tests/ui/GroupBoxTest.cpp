// The group box that keeps its drawn frame: through every change it is drawn from, it looks as
// Qt's own group box looks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGridLayout>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <cstdlib>
#include <functional>

#include "support/StyleRestore.h"
#include "ui/GroupBox.h"
#include "ui/Styles.h"

namespace {

// The largest difference of a colour channel between two pictures of one size; the frame drawn
// once and laid over the ground again may differ from one drawn in place by rounding alone.
int LargestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)),
                                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

// The same box twice, ours and Qt's, each with a button inside.
struct Pair {
    QWidget window;
    kvx::GroupBox* ours = new kvx::GroupBox(QStringLiteral("Обновление прошивки:"), &window);
    QGroupBox* qts = new QGroupBox(QStringLiteral("Обновление прошивки:"), &window);

    Pair() {
        auto* layout = new QGridLayout(&window);
        layout->addWidget(ours, 0, 0);
        layout->addWidget(qts, 0, 1);
        for (QGroupBox* box : {static_cast<QGroupBox*>(ours), qts}) {
            auto* inside = new QVBoxLayout(box);
            inside->addWidget(new QPushButton(QStringLiteral("Открыть файл"), box));
        }
        window.resize(500, 160);
    }
    void ForBoth(const std::function<void(QGroupBox&)>& change) {
        change(*ours);
        change(*qts);
    }
    int Difference() {
        QApplication::processEvents();
        const QImage a = ours->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage b = qts->grab().toImage().convertToFormat(QImage::Format_RGB32);
        return a.size() == b.size() ? LargestDifference(a, b) : 255;
    }
};

TEST(GroupBox, LooksAsQtsGroupBoxThroughEveryChange) {
    const kvxtest::StyleRestore restore;
    Pair pair;
    pair.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pair.window));
    EXPECT_LE(pair.Difference(), 1);

    struct Step {
        const char* what;
        std::function<void(Pair&)> change;
    };
    const Step steps[] = {
        {"new title",
         [](Pair& p) { p.ForBoth([](QGroupBox& b) { b.setTitle(QStringLiteral("Терминал:")); }); }},
        {"control inside disabled",
         [](Pair& p) {
             p.ForBoth([](QGroupBox& b) { b.findChild<QPushButton*>()->setEnabled(false); });
         }},
        {"box disabled", [](Pair& p) { p.ForBoth([](QGroupBox& b) { b.setEnabled(false); }); }},
        {"resized", [](Pair& p) { p.window.resize(620, 220); }},
        {"larger font",
         [](Pair& p) {
             p.ForBoth([](QGroupBox& b) {
                 QFont font = b.font();
                 font.setPointSize(font.pointSize() + 3);
                 b.setFont(font);
             });
         }},
        {"flat", [](Pair& p) { p.ForBoth([](QGroupBox& b) { b.setFlat(true); }); }},
        {"dark style",
         [](Pair&) { ASSERT_TRUE(kvx::ApplyStyle(QLatin1String(kvx::kDarkStyleName))); }},
        {"checkable", [](Pair& p) { p.ForBoth([](QGroupBox& b) { b.setCheckable(true); }); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(pair);
        EXPECT_LE(pair.Difference(), 1);
    }
}

}  // namespace
