// The input filters of the editor's text boxes: the key handlers refuse characters outside a
// box's alphabet with a balloon tip, the change handlers clean the whole text after every change
// and only then cut it to the box's length (config/FilteredLineEdit.h lets pastes in whole).
#include <QToolTip>

#include "app/MainForm.h"
#include "config/FilteredLineEdit.h"
#include "config/InputFilter.h"
#include "text/LangText.h"

namespace {

// Only a TFilteredLineEdit can clean itself. For any other sender, or a null one, the cast yields
// null and the call does nothing.
void CleanTextOf(kvx::TInputFilter filter, QLineEdit* Sender) {
    if (auto* box = qobject_cast<kvx::TFilteredLineEdit*>(Sender))
        box->CleanBy(filter);
}

}  // namespace

// Picks the key and change handlers that match the filter and binds both to edit, so each handler
// always gets that box as its Sender. Because the form is the connection's context, the
// textChanged link ends when the form is destroyed.
void TMainForm::InstallInputFilter(kvx::TFilteredLineEdit* edit, kvx::TInputFilter filter) {
    using Key = void (TMainForm::*)(QLineEdit*, QChar&);
    using Change = void (TMainForm::*)(QLineEdit*);
    Key key = nullptr;
    Change change = nullptr;
    switch (filter) {
        case kvx::TInputFilter::ServerAddress:
            key = &TMainForm::edtEGTSServerAddressKeyPress;
            change = &TMainForm::edtEGTSServerAddressChange;
            break;
        case kvx::TInputFilter::Phone:
            key = &TMainForm::edtMSDSMSPhoneNumberKeyPress;
            change = &TMainForm::edtMSDSMSPhoneNumberChange;
            break;
        case kvx::TInputFilter::Vin:
            key = &TMainForm::edtVehicleVINKeyPress;
            change = &TMainForm::edtVehicleVINChange;
            break;
        // A box without a filter gets neither handler.
        case kvx::TInputFilter::None:
            return;
    }
    edit->SetKeyHandler([this, edit, key](QChar& typed) { (this->*key)(edit, typed); });
    // textChanged also fires for text set by code, so such text is cleaned as well.
    connect(edit, &QLineEdit::textChanged, this, [this, edit, change] { (this->*change)(edit); });
}

// FilterKey judges the key against the box's current text. An empty result is written back as a
// null QChar, and only that case brings up the tip.
void TMainForm::FilterKeyPress(kvx::TInputFilter filter, QLineEdit* Sender, QChar& Key) {
    Key = kvx::FilterKey(filter, Key, Sender->text()).value_or(QChar());
    if (Key.isNull())
        ShowFilterTip(Sender, filter);
}

// Title and text are looked up by key, with the tip's own strings passed as the fallback. Both are
// HTML-escaped so that a < or & in a translation shows as written instead of being read as markup.
void TMainForm::ShowFilterTip(QLineEdit* edit, kvx::TInputFilter filter) {
    const kvx::TFilterTip tip = kvx::FilterTip(filter);
    const QString title = kvx::GetLangText(tip.titleKey, tip.title);
    const QString text = kvx::GetLangText(tip.textKey, tip.text);
    const QString html = QStringLiteral(
                             "<table><tr><td><img src=\":/icons/warning.svg\" width=\"16\" "
                             "height=\"16\"></td><td><b>%1</b></td></tr></table>%2")
                             .arg(title.toHtmlEscaped(), text.toHtmlEscaped());
    // The tip's corner sits a quarter of the box's width in, at its bottom edge. For example, a
    // 200 by 24 box places it at (50, 24) in box coordinates, which are then mapped to the screen.
    QToolTip::showText(edit->mapToGlobal(QPoint(edit->width() / 4, edit->height())), html, edit);
}

void TMainForm::edtEGTSServerAddressKeyPress(QLineEdit* Sender, QChar& Key) {
    FilterKeyPress(kvx::TInputFilter::ServerAddress, Sender, Key);
}

void TMainForm::edtEGTSServerAddressChange(QLineEdit* Sender) {
    CleanTextOf(kvx::TInputFilter::ServerAddress, Sender);
}

void TMainForm::edtMSDSMSPhoneNumberKeyPress(QLineEdit* Sender, QChar& Key) {
    FilterKeyPress(kvx::TInputFilter::Phone, Sender, Key);
}

void TMainForm::edtMSDSMSPhoneNumberChange(QLineEdit* Sender) {
    CleanTextOf(kvx::TInputFilter::Phone, Sender);
}

void TMainForm::edtVehicleVINKeyPress(QLineEdit* Sender, QChar& Key) {
    FilterKeyPress(kvx::TInputFilter::Vin, Sender, Key);
}

void TMainForm::edtVehicleVINChange(QLineEdit* Sender) {
    CleanTextOf(kvx::TInputFilter::Vin, Sender);
}
