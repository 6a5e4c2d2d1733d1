/*
 * Builds the about dialog: a raised panel holding a picture and four centred labels, with an OK
 * button that accepts the dialog below it. The constructor only lays out widgets. SetAboutBoxTexts
 * fills every caption afterwards from the language texts, falling back to built-in Russian.
 * ShowAboutBox builds the box, covers the owner with a grey overlay, fills the texts and runs the
 * box modally. When ShowAboutBox returns, the overlay and the box are destroyed in reverse order
 * of declaration.
 */
#include "ui/AboutBox.h"

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/BuildInfo.h"
#include "text/LangText.h"
#include "ui/GrayForm.h"

using kvx::GetLangText;

namespace {

// Shared setup for the four text labels: an object name for lookup, horizontal centring, and
// optionally a bold copy of the inherited font.
QLabel* NewCentredLabel(QWidget* parent, const char* name, bool bold) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignHCenter);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

}  // namespace

TAboutBox1::TAboutBox1(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("AboutBox"));
    // Only the context-help hint is cleared; the other flags QDialog set stay.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setFrameShadow(QFrame::Raised);

    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    // The SVG is rendered once into a 128 × 96 pixmap, so the label shows a fixed-size bitmap.
    Image1->setPixmap(QIcon(QStringLiteral(":/pictures/about.svg")).pixmap(QSize(128, 96)));

    ProductName = NewCentredLabel(Panel1, "ProductName", true);
    Version = NewCentredLabel(Panel1, "Version", true);
    Copyright = NewCentredLabel(Panel1, "Copyright", false);
    Comments = NewCentredLabel(Panel1, "Comments", false);
    Comments->setWordWrap(true);
    Comments->setEnabled(false);  // greyed, like a note

    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(16, 12, 16, 12);
    panelLayout->setSpacing(6);
    panelLayout->addWidget(Image1);
    panelLayout->addSpacing(6);
    panelLayout->addWidget(ProductName);
    panelLayout->addWidget(Version);
    panelLayout->addWidget(Copyright);
    panelLayout->addWidget(Comments);

    OKButton = new QPushButton(this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    // The dialog is accepted on click, ending exec in ShowAboutBox.
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(Panel1);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);
    // With a fixed size constraint the dialog takes its layout's size hint and cannot be resized.
    // The panel's 320 minimum width keeps short texts from making it narrow.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    Panel1->setMinimumWidth(320);
}

void SetAboutBoxTexts(TAboutBox1& box) {
    box.ProductName->setText(
        GetLangText(QStringLiteral("AppTitle"), QString::fromUtf8(kvx::kAppTitle)));
    // This gives "<Version text>: <version>", e.g. "Версия: " followed by the build's version when
    // no language file is loaded.
    box.Version->setText(QStringLiteral("%1: %2").arg(
        GetLangText(QStringLiteral("Version"), QStringLiteral("Версия")), kvx::VersionText()));
    box.Copyright->setText(QStringLiteral("© Ulmora"));
    box.Comments->setText(QStringLiteral("%1: %2").arg(
        GetLangText(QStringLiteral("Compiled"), QStringLiteral("Дата сборки")),
        kvx::BuildDateText()));
    // Captions are set here rather than in the constructor, so the same box can take the language
    // in force when it is shown.
    box.setWindowTitle(GetLangText(QStringLiteral("About"), QStringLiteral("О программе...")));
    box.OKButton->setText(GetLangText(QStringLiteral("OK"), QStringLiteral("OK")));
}

void ShowAboutBox(QWidget* owner) {
    TAboutBox1 box(owner);
    // Declared after the box, so the overlay starts fading out before the box is freed.
    TGrayFormGuard overlay(owner);
    SetAboutBoxTexts(box);
    // exec blocks until OK or close. On return the overlay guard is destroyed before the box.
    box.exec();
}
