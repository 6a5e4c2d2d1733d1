// The main window's four message boxes: each dims the window, beeps, and shows its text under a
// caption in the current language.
#include <QApplication>
#include <QDialog>
#include <QPointer>

#include "app/MainForm.h"
#include "text/LangText.h"
#include "ui/GrayForm.h"
#include "ui/MessageDialog.h"

using kvx::MsgDlgBtn;
using kvx::MsgDlgType;

namespace {

struct MessageKind {
    const char* captionKey;
    const char* caption;  // built-in text, UTF-8
    MsgDlgType type;
    kvx::MsgDlgButtons buttons;
};

constexpr MessageKind kError{"Error", "Ошибка", MsgDlgType::Error, {MsgDlgBtn::OK}};
constexpr MessageKind kInformation{
    "Information", "Информация", MsgDlgType::Information, {MsgDlgBtn::OK}};
constexpr MessageKind kNotification{
    "Warning", "Предупреждение", MsgDlgType::Warning, {MsgDlgBtn::OK}};
constexpr MessageKind kConfirmation{"Confirmation",
                                    "Запрос подтверждения",
                                    MsgDlgType::Confirmation,
                                    {MsgDlgBtn::Yes, MsgDlgBtn::No}};

// `shown`, when given, follows the box while it is open.
int ShowMessage(TMainForm* form, const MessageKind& kind, const QString& text,
                QPointer<QDialog>* shown = nullptr) {
    // A box of the window comes from the operation that a refused close was told to wait for
    // (nothing else runs while that warning is up): the operation has come to its outcome.
    form->CloseRefusedCloseWarning();
    TGrayFormGuard overlay(form);
    QApplication::beep();
    const QString caption = kvx::GetLangText(kind.captionKey, kind.caption);
    return kvx::ExtMessageDlgEx(
        caption, text, kind.type, kind.buttons, 0, MsgDlgBtn::Yes, form, [&](QDialog& box) {
            if (shown != nullptr)
                *shown = &box;
            // A box closed from elsewhere, while the code waiting for it is still held up by
            // another box, takes its dimming with it at once.
            if (TGrayForm* dim = overlay.get())
                QObject::connect(&box, &QDialog::finished, dim, [dim] { TGrayForm::Kill(dim); });
        });
}

}  // namespace

void TMainForm::MsgError(const QString& Text) {
    ShowMessage(this, kError, Text);
}

void TMainForm::MsgInformation(const QString& Text) {
    ShowMessage(this, kInformation, Text);
}

void TMainForm::MsgNotification(const QString& Text) {
    ShowMessage(this, kNotification, Text);
}

bool TMainForm::MsgConfirmation(const QString& Text) {
    return ShowMessage(this, kConfirmation, Text) == kvx::mrYes;
}

void TMainForm::MsgRefusedClose(const QString& Text) {
    ShowMessage(this, kNotification, Text, &FRefusedCloseBox);
}

void TMainForm::CloseRefusedCloseWarning() {
    if (QDialog* box = FRefusedCloseBox.data())
        box->reject();
}
