// The program settings files of the main window: "config.ini" beside the program, read at
// start, and the user's "Settings.ini", read after it and written at exit.
#include <QComboBox>
#include <QFileInfo>
#include <QLoggingCategory>

#include "app/MainForm.h"
#include "storage/Folders.h"
#include "storage/IniFile.h"
#include "text/LangText.h"
#include "ui/FormWorkArea.h"
#include "ui/SettingsFiles.h"

namespace {

Q_LOGGING_CATEGORY(lcSettings, "kvx.settings")

QString SettingsFilePath() {
    return kvx::GetSettingsFolder() + QLatin1String(kvx::kSettingsFileName);
}

// A missing file reads as an empty one, so every key takes its default; so does a file that
// cannot be read or is too large to be a settings file, which the warning output names.
kvx::IniFile LoadOrEmpty(const QString& path) {
    QString reason;
    if (std::optional<kvx::IniFile> ini =
            kvx::IniFile::LoadFile(path, kvx::kSettingsFileLimits, &reason))
        return std::move(*ini);
    if (QFileInfo::exists(path))
        qCWarning(lcSettings).noquote()
            << path << "not read:" << reason + QStringLiteral("; its settings take their defaults");
    return {};
}

// The language in force is the one the settings name: a file of that name was loaded, or it is
// the built-in one.
bool LanguageFound(const QString& name) {
    return name.compare(QLatin1String("Russian"), Qt::CaseInsensitive) == 0 ||
           name.compare(kvx::LanguageInForce(), Qt::CaseInsensitive) == 0;
}

}  // namespace

void TMainForm::LoadProgramSettings() {
    const kvx::IniFile config =
        LoadOrEmpty(kvx::ProgramFolder() + u'/' + QLatin1String(kvx::kConfigFileName));
    FSettings = kvx::ReadSettingsSection(
        config, {.Language = FSettings.Language, .DarkTheme = false, .DefaultOnConnect = true});

    // Every key of the user's file overrides the one from "config.ini"; a missing key keeps it.
    const kvx::IniFile user = LoadOrEmpty(SettingsFilePath());
    FSettings = kvx::ReadSettingsSection(user, FSettings);
    if (const std::optional<QRect> bounds = kvx::ReadWindowBounds(user)) {
        // Position of the frame and size of the client area: what pos() and size() give back at
        // exit, so that the window returns exactly where it was.
        move(bounds->topLeft());
        resize(bounds->size());
    }

    edtTermCmd->clear();
    edtTermCmd->addItems(kvx::ReadCommandHistory(user));
    // The command line starts empty; the history waits in the drop-down list.
    edtTermCmd->setCurrentIndex(-1);
    edtTermCmd->clearEditText();

    kvx::FitFormToWorkArea(this);
    FSavedSettings = FSettings;
    FSavedBounds = QRect(pos(), size());
}

void TMainForm::SaveProgramSettings() {
    const QString path = SettingsFilePath();
    const QFileInfo info(path);
    const QRect bounds(pos(), size());
    if (bounds != FSavedBounds || FSettings != FSavedSettings || !info.exists() ||
        FTermListModified)
        FSettingsChanged = true;
    if (!FSettingsChanged)
        return;

    // The file is updated, not replaced: keys and sections of others stay. A file that exists
    // but cannot be read is left alone rather than overwritten with our keys alone.
    kvx::IniFile ini;
    if (info.exists()) {
        QString reason;
        std::optional<kvx::IniFile> existing =
            kvx::IniFile::LoadFile(path, kvx::kSettingsFileLimits, &reason);
        if (!existing) {
            qCWarning(lcSettings).noquote()
                << "settings not saved:" << path << "not read:" << reason;
            return;
        }
        ini = std::move(*existing);
    }
    kvx::WriteSettingsSection(ini, FSettings, LanguageFound(FSettings.Language));
    // A maximised (or full-screen) window says nothing about where the window should return to,
    // so the bounds of an earlier exit stay.
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        kvx::WriteWindowBounds(ini, bounds);
    if (FTermListModified) {
        FTermListModified = false;
        QStringList commands;
        commands.reserve(edtTermCmd->count());
        for (int i = 0; i < edtTermCmd->count(); ++i)
            commands.append(edtTermCmd->itemText(i));
        kvx::WriteCommandHistory(ini, commands);
    }
    // Written through WriteFileAtomically, which says what a failure leaves.
    if (QString reason; !ini.SaveFile(path, &reason))
        qCWarning(lcSettings).noquote()
            << "settings not saved to" << path + QLatin1Char(':') << reason;
}
