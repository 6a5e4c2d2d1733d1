// The files the tool reads at start and through Load, each replaced by something it must not
// read: a named pipe nobody writes to (opening it to read waits for a writer), a link to
// /dev/zero (it never ends) and a file just over the bound of its kind. Each is refused at once
// and named with the reason, and the tool goes on as it does without the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QMessageBox>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "app/MainForm.h"
#include "config/ConfigData.h"
#include "config/ConfigFile.h"
#include "services/FirmwareImage.h"
#include "support/AppFolders.h"
#include "support/ModalWatcher.h"
#include "support/Screenshot.h"
#include "support/WarningLog.h"
#include "ui/Language.h"
#include "ui/SettingsFiles.h"

namespace {

using namespace std::chrono_literals;

enum class Bad { Pipe, EndlessDevice, OverTheBound };

const char* Name(Bad bad) {
    switch (bad) {
        case Bad::Pipe:
            return "named pipe";
        case Bad::EndlessDevice:
            return "link to /dev/zero";
        case Bad::OverTheBound:
            return "over the bound";
    }
    return "";
}

// Puts `bad` at path; over the bound, `usable` (a file the tool would take) is padded by `pad`
// to one byte more than bound.
void Place(Bad bad, const QString& path, const QByteArray& usable,
           const std::function<QByteArray(qint64)>& pad, qint64 bound) {
    QFile::remove(path);
    const QByteArray name = QFile::encodeName(path);
    switch (bad) {
        case Bad::Pipe:
            ASSERT_EQ(::mkfifo(name.constData(), 0644), 0);
            break;
        case Bad::EndlessDevice:
            ASSERT_EQ(::symlink("/dev/zero", name.constData()), 0);
            break;
        case Bad::OverTheBound: {
            const QByteArray bytes = usable + pad(bound + 1 - usable.size());
            ASSERT_EQ(bytes.size(), bound + 1);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(bytes), bytes.size());
            break;
        }
    }
}

// Runs read. A reader held in opening the pipe is let go after a while by writers that open the
// pipe and close it at once, so that the test ends and can say that it waited.
struct Outcome {
    QString said;
    bool waited = false;
};
Outcome RunLettingThePipeGo(const QString& pipe, const std::function<QString()>& read) {
    std::atomic<bool> done{false};
    std::atomic<bool> waited{false};
    const QByteArray name = QFile::encodeName(pipe);
    std::thread rescuer([&] {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!done && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        while (!done) {
            waited = true;
            if (const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0)
                ::close(fd);
            std::this_thread::sleep_for(10ms);
        }
    });
    Outcome outcome{read()};
    done = true;
    rescuer.join();
    outcome.waited = waited;
    return outcome;
}

QByteArray IniPadding(qint64 bytes) {
    return '\n' + QByteArray(bytes - 2, ';') + '\n';
}
QByteArray XmlPadding(qint64 bytes) {
    return "<!--" + QByteArray(bytes - 7, ' ') + "-->";
}

kvx::TConfigData BuiltInDefaults() {
    kvx::TConfigData defaults;
    kvx::SetDefaultConfig(defaults);
    return defaults;
}

class UnreadableFilesTest : public ::testing::Test {
protected:
    // One run of the tool from start to exit; what it wrote on its warning output.
    QString RunTheTool(const std::function<void(TMainForm&)>& check) const {
        const kvxtest::WarningLog warnings;
        {
            auto form = std::make_unique<TMainForm>();
            form->FormCreate();
            check(*form);
        }
        kvx::UnloadLanguage();
        return kvxtest::WarningLog::Lines().join(u'\n');
    }

    kvxtest::AppFolders folders;
};

TEST_F(UnreadableFilesTest, AreRefusedAtOnceWithTheReason) {
    const QByteArray dark = "[SETTINGS]\nDarkTheme=1\nDefaultOnConnect=0\n";
    const QByteArray ecallNumber =
        "<ParamList>\n  <param name=\"ECALL_NUMBER\" value=\"+70001112233\"/>\n</ParamList>\n";
    const QString program = folders.programDir.path();
    const QString chosen = program + QStringLiteral("/chosen.file");
    const QString notAFile = QStringLiteral("Это не обычный файл");
    const auto tooLarge = [](qint64 bound) {
        return QStringLiteral("Размер файла больше %1 КБ").arg(bound / 1024);
    };

    // The start goes on as without the file: light, reset on connect, built-in defaults and texts.
    const auto start = [&] {
        return RunTheTool([](TMainForm& form) {
            EXPECT_FALSE(form.FSettings.DarkTheme);
            EXPECT_TRUE(form.FSettings.DefaultOnConnect);
            EXPECT_TRUE(form.FConfig.FConfigData == BuiltInDefaults());
            EXPECT_FALSE(kvx::LanguageFileLoaded());
        });
    };
    // A configuration file chosen in Load's file dialog: the editor keeps its values.
    const auto loadConfiguration = [&] {
        return RunTheTool([&](TMainForm& form) {
            form.OpenDialog1.Responder = [&](kvx::TFileDialog& dialog) {
                dialog.FileName = chosen;
                return true;
            };
            QString shown;
            const kvxtest::ModalWatcher<QMessageBox> box([&shown](QMessageBox& b) {
                shown = b.text();
                EXPECT_FALSE(
                    kvxtest::SaveScreenshot(b, QStringLiteral("config-load-refused")).isEmpty());
                b.accept();
            });
            form.ActionLoadExecute();
            EXPECT_TRUE(box.seen());
            EXPECT_TRUE(form.FConfig.FConfigData == BuiltInDefaults());
            EXPECT_FALSE(form.FUILocked);
            kvxtest::WarningLog::Lines().append(shown);
        });
    };
    // A firmware file as its Load reads it; the window names the file on the line below.
    const auto loadFirmware = [&] {
        const kvx::TFirmwareLoadResult result = kvx::FirmwareImage::Load(chosen, {});
        EXPECT_FALSE(result.image);
        return kvx::FirmwareLoadErrorText(result.error) + u'\n' + chosen;
    };

    struct Target {
        const char* what;
        QString path;
        qint64 bound;
        QByteArray usable;  // what the tool would take, padded over the bound
        std::function<QByteArray(qint64)> pad;
        std::function<QString()> read;  // reads it as the tool does; what the tool said
        QString notAFile;               // the reason given for a pipe or a device
        QString tooLarge;               // and for a file over the bound
    };
    const Target targets[] = {
        {"config.ini", program + QStringLiteral("/config.ini"), kvx::kSettingsFileLimits.maxBytes,
         dark, IniPadding, start, notAFile, tooLarge(kvx::kSettingsFileLimits.maxBytes)},
        {"Settings.ini", folders.configDir.path() + QStringLiteral("/Ulmora/KVX7/Settings.ini"),
         kvx::kSettingsFileLimits.maxBytes, dark, IniPadding, start, notAFile,
         tooLarge(kvx::kSettingsFileLimits.maxBytes)},
        {"Defaults.xml", program + QStringLiteral("/Defaults.xml"), kvx::kMaxConfigFileBytes,
         ecallNumber, XmlPadding, start, notAFile, tooLarge(kvx::kMaxConfigFileBytes)},
        {"the language file that config.ini names",
         program + QStringLiteral("/Language/English.lng"), kvx::kMaxLanguageFileBytes,
         "[English]\nLanguage=English\n", IniPadding, start, notAFile,
         tooLarge(kvx::kMaxLanguageFileBytes)},
        {"a configuration file through Load", chosen, kvx::kMaxConfigFileBytes, ecallNumber,
         XmlPadding, loadConfiguration, notAFile, tooLarge(kvx::kMaxConfigFileBytes)},
        {"a firmware file through Load", chosen, kvx::kFirmwareMaxFileSize, QByteArray(),
         [](qint64 n) { return QByteArray(n, '\0'); }, loadFirmware,
         kvx::FirmwareLoadErrorText(kvx::TFirmwareLoadError::UnableOpen),
         kvx::FirmwareLoadErrorText(kvx::TFirmwareLoadError::InvalidSize)},
    };
    const QString settingsFolder = folders.configDir.path() + QStringLiteral("/Ulmora/KVX7");
    for (const Target& target : targets) {
        for (const Bad bad : {Bad::Pipe, Bad::EndlessDevice, Bad::OverTheBound}) {
            SCOPED_TRACE(std::string(target.what) + ", " + Name(bad));
            folders.programDir.write(QStringLiteral("config.ini"),
                                     "[SETTINGS]\nLanguage=English\n");
            QFile::remove(settingsFolder + QStringLiteral("/Settings.ini"));
            folders.configDir.write(QStringLiteral("Ulmora/KVX7/.keep"), {});
            folders.programDir.write(QStringLiteral("Language/.keep"), {});
            Place(bad, target.path, target.usable, target.pad, target.bound);

            const Outcome outcome = RunLettingThePipeGo(target.path, target.read);
            EXPECT_FALSE(outcome.waited);
            const QString reason = bad == Bad::OverTheBound ? target.tooLarge : target.notAFile;
            EXPECT_TRUE(outcome.said.contains(reason)) << outcome.said.toStdString();
            EXPECT_TRUE(outcome.said.contains(target.path)) << outcome.said.toStdString();
            QFile::remove(target.path);
        }
    }
}

// A configuration file named in Load's dialog that is not there: the box says the file does not
// exist (a load needs the file; its folder may well be there), in the interface language.
TEST_F(UnreadableFilesTest, AMissingFileIsSaidToBeMissing) {
    const QString missing = folders.programDir.path() + QStringLiteral("/gone.kvxx");
    QString shown;
    RunTheTool([&](TMainForm& form) {
        form.OpenDialog1.Responder = [&](kvx::TFileDialog& dialog) {
            dialog.FileName = missing;
            return true;
        };
        const kvxtest::ModalWatcher<QMessageBox> box([&shown](QMessageBox& b) {
            shown = b.text();
            b.accept();
        });
        form.ActionLoadExecute();
        EXPECT_TRUE(box.seen());
    });
    EXPECT_TRUE(shown.contains(missing)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Файл не существует"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("Папка"))) << shown.toStdString();
}

}  // namespace
