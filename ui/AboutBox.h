#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QFrame;

// The about box: the program's title, version and build date over a picture.
class TAboutBox1 : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox1(QWidget* owner);

    QFrame* Panel1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* Copyright = nullptr;
    QLabel* Comments = nullptr;
    QPushButton* OKButton = nullptr;
};

// Fills the box's texts in the current language.
void SetAboutBoxTexts(TAboutBox1& box);

// Shows the about box modally over its owner.
void ShowAboutBox(QWidget* owner);
