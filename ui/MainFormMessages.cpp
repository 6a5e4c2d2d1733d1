// The main window's four message boxes: each dims the window, beeps, and shows its text under a
// caption in the current language.
#include <QApplication>

#include "app/MainForm.h"
#include "ui/GrayForm.h"
#include "ui/Language.h"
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

int ShowMessage(TMainForm* form, const MessageKind& kind, const QString& text) {
    TGrayFormGuard overlay(form);
    QApplication::beep();
    const QString caption = kvx::GetLangText(kind.captionKey, kind.caption);
    return kvx::ExtMessageDlg(caption, text, kind.type, kind.buttons, 0, form);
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
