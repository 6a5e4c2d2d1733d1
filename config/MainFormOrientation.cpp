// The orientation page: the list of the 24 mounting positions, the two arrows and the picture of
// the unit in the chosen position beside a car. The picture and the arrows' icons are made when
// the page is shown: the window starts on another page, and a record shown meanwhile (at start,
// by a read, a load or an identification) only chooses the position.
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "app/MainForm.h"
#include "config/OrientationLayout.h"
#include "config/OrientationPictures.h"
#include "ui/Styles.h"
#include "ui/WhenShown.h"

Q_DECLARE_LOGGING_CATEGORY(lcEditor)

using kvx::TextRole;

namespace {

// Resets the flag on every way out, errors included.
class ChangeGuard {
public:
    explicit ChangeGuard(bool& flag) : FFlag(flag) { FFlag = true; }
    ~ChangeGuard() { FFlag = false; }
    ChangeGuard(const ChangeGuard&) = delete;
    ChangeGuard& operator=(const ChangeGuard&) = delete;

private:
    bool& FFlag;
};

}  // namespace

void TMainForm::BuildOrientationPage() {
    kvx::EditorPart& e = FEditor;
    auto* layout = new QVBoxLayout(tsOrientation);

    auto* chooser = new QHBoxLayout;
    e.btnOrientationLeft = new QPushButton(tsOrientation);
    e.btnOrientationLeft->setObjectName(QStringLiteral("btnOrientationLeft"));
    e.cbOrientation = new QComboBox(tsOrientation);
    e.cbOrientation->setObjectName(QStringLiteral("cbOrientation"));
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::Monospace);
    fixed.setBold(true);
    e.cbOrientation->setFont(fixed);
    for (const char* item : kvx::OrientationItems())
        e.cbOrientation->addItem(QLatin1String(item));
    e.cbOrientation->setMaxVisibleItems(kvx::kOrientationPositions);
    e.cbOrientation->setCurrentIndex(-1);
    e.btnOrientationRight = new QPushButton(tsOrientation);
    e.btnOrientationRight->setObjectName(QStringLiteral("btnOrientationRight"));
    // The style reads its arrows from image files, every size they come in: they are taken when
    // the buttons are first shown. Until then a blank picture of the same size stands in, so that
    // the buttons have their final size from the start and the page is not laid out again (and
    // briefly squeezed) when the arrows arrive.
    QPixmap blank(e.btnOrientationLeft->iconSize());
    blank.fill(Qt::transparent);
    const QIcon placeholder(blank);
    for (const auto& [button, arrow] : {std::pair{e.btnOrientationLeft, QStyle::SP_ArrowLeft},
                                        std::pair{e.btnOrientationRight, QStyle::SP_ArrowRight}}) {
        button->setIcon(placeholder);
        kvx::WhenShown(*button, [button, arrow, key = placeholder.cacheKey()] {
            if (button->icon().cacheKey() == key)
                button->setIcon(button->style()->standardIcon(arrow));
        });
    }
    chooser->addStretch(1);
    chooser->addWidget(e.btnOrientationLeft);
    chooser->addWidget(e.cbOrientation);
    chooser->addWidget(e.btnOrientationRight);
    chooser->addStretch(1);
    layout->addLayout(chooser);

    // The warning about the accuracy of fitting exists for its texts but is never shown.
    e.gboxOrientWarn = new QGroupBox(tsOrientation);
    e.gboxOrientWarn->setObjectName(QStringLiteral("gboxOrientWarn"));
    auto* warnLayout = new QHBoxLayout(e.gboxOrientWarn);
    auto* warnIcon = new QLabel(e.gboxOrientWarn);
    kvx::SetPixmapWhenShown(*warnIcon, FIcons.Icon(QStringLiteral("warning")), {32, 32});
    auto* warnText = new QLabel(e.gboxOrientWarn);
    warnText->setWordWrap(true);
    warnLayout->addWidget(warnIcon);
    warnLayout->addWidget(warnText, 1);
    layout->addWidget(e.gboxOrientWarn);
    e.gboxOrientWarn->hide();

    auto* pictureGroup = new QGroupBox(tsOrientation);
    pictureGroup->setObjectName(QStringLiteral("GroupBox3"));
    auto* pictureLayout = new QHBoxLayout(pictureGroup);
    e.imgOrientation = new QLabel(pictureGroup);
    e.imgOrientation->setObjectName(QStringLiteral("imgOrientation"));
    e.imgOrientation->setFixedSize(kvx::kOrientationPictureSize);
    e.imgOrientation->setAlignment(Qt::AlignCenter);
    pictureLayout->addWidget(e.imgOrientation, 0, Qt::AlignCenter);
    layout->addWidget(pictureGroup, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    kvx::WhenShown(*e.imgOrientation, [this] {
        if (!FEditor.FOrientationPictureDue)
            return;
        // Nobody is there to take an error from a page being shown; the previous picture stays.
        try {
            DrawOrientationPicture();
        } catch (const std::exception& error) {
            qCWarning(lcEditor) << "drawing the orientation picture failed:" << error.what();
        }
    });

    connect(e.btnOrientationLeft, &QPushButton::clicked, this, &TMainForm::btnOrientationLeftClick);
    connect(e.btnOrientationRight, &QPushButton::clicked, this,
            &TMainForm::btnOrientationRightClick);
    connect(e.cbOrientation, &QComboBox::currentIndexChanged, this,
            &TMainForm::cbOrientationChange);

    FTexts.insert(
        FTexts.end(),
        {
            {e.gboxOrientWarn, TextRole::Caption, "TabOrientationGBoxAttention", "Внимание:"},
            {warnText, TextRole::Caption, "TabOrientationLblAttention",
             "Точность установки терминала влияет на определение ДТП и опрокидывания: "
             "закрепите корпус жёстко, строго по осям автомобиля."},
            {e.imgOrientation, TextRole::Hint, "OrientationPictureHint",
             "Данный параметр указывает ориентацию терминала при установке в автомобиле.\n"
             "Оси X, Y, Z относятся к терминалу, оси X', Y', Z' - к автомобилю: X' - вперёд "
             "по ходу движения, Y' - влево, Z' - вверх.\nОтклонения корпуса терминала от осей "
             "автомобиля должны быть не более 5° по каждой из осей."},
        });
}

void TMainForm::SetUnitOrientation(int Position) {
    kvx::EditorPart& e = FEditor;
    if (e.FInChange)
        return;
    const ChangeGuard guard(e.FInChange);
    Position = std::clamp(Position, 0, kvx::kOrientationPositions - 1);
    e.FUnitOrientation = Position;
    e.cbOrientation->setCurrentIndex(Position);
    e.cbOrientation->update();
    // A position whose drawing is missing fails here, whether it is drawn now or when shown.
    kvx::OrientationPictures::CheckPresent(Position);
    e.FOrientationPictureDue = true;
    if (e.imgOrientation->isVisible())
        DrawOrientationPicture();
    e.btnOrientationLeft->setEnabled(Position > 0);
    e.btnOrientationRight->setEnabled(Position < kvx::kOrientationPositions - 1);
}

void TMainForm::DrawOrientationPicture() {
    kvx::EditorPart& e = FEditor;
    const int Position = e.FUnitOrientation;
    // The number box takes the colours of an edit box under the dark style, of a button else.
    const bool dark = FSettings.DarkTheme && kvx::IsStyleActive();
    const QPalette palette = QApplication::palette(dark ? "QLineEdit" : "QPushButton");
    kvx::OrientationPictures::TLook look{
        .size = e.imgOrientation->size(),
        .inverted = dark,
        .numberFont = font(),
        .numberText = palette.color(dark ? QPalette::Text : QPalette::ButtonText),
        .numberGround = palette.color(dark ? QPalette::Base : QPalette::Button),
    };
    look.numberFont.setBold(true);
    look.numberFont.setPointSizeF(look.numberFont.pointSizeF() + 4);
    // The same position in the same look shows the picture it already shows.
    if (!e.FOrientationPictures.IsLast(Position, look)) {
        e.FOrientationPicture = e.FOrientationPictures.Make(Position, look);
        e.imgOrientation->setPixmap(QPixmap::fromImage(e.FOrientationPicture));
    }
    e.FOrientationPictureDue = false;
}

void TMainForm::btnOrientationLeftClick() {
    SetUnitOrientation(FEditor.FUnitOrientation - 1);
}

void TMainForm::btnOrientationRightClick() {
    SetUnitOrientation(FEditor.FUnitOrientation + 1);
}

void TMainForm::cbOrientationChange() {
    if (FEditor.cbOrientation->currentIndex() >= 0)
        SetUnitOrientation(FEditor.cbOrientation->currentIndex());
}
