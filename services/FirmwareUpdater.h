// The firmware update: writes a held image into the connected unit, either staged in its serial
// flash ("sfer"/"sfwr", then "rst": the boot loader takes it on start) or through its boot loader
// ("rst m=boot", then "fwupd"). Each report step goes to a callback; the unit's restarts and its
// return through the automatic reconnection are the host's business.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "link/CommandChannel.h"
#include "link/DevState.h"
#include "services/FirmwareImage.h"

namespace kvx {

// The connected unit as its last finished identification left it.
struct TUnitStatus {
    bool connected = false;
    TDevState state = TSTATE_UNKNOWN;
    quint32 blVersion = 0;
    quint32 fwVersion = 0;
    TFirmwareTarget target;
    bool fwCorrupted = false;  // the boot loader found the application image corrupted
};

// What the updater needs around the command channel.
class FirmwareUpdateHost {
public:
    virtual ~FirmwareUpdateHost() = default;
    // The channel to the unit; it may be another object after a reconnection.
    virtual CommandChannel& Channel() = 0;
    // The unit as a finished identification gives it: one that runs meanwhile (a returning unit
    // being identified) is waited for. Not connected also when its port has hung up.
    virtual TUnitStatus Unit() = 0;
    // Forgets a reconnection that was signalled before.
    virtual void ResetReconnected() = 0;
    // Waits up to timeoutMs, with the command lock released, for an automatic reconnection to
    // be identified; true when one was.
    virtual bool WaitReconnected(int timeoutMs) = 0;
    virtual void Pause(int ms) = 0;
};

// The steps of the update's report, in the order they can appear.
enum class TUpdateStep {
    Progress = 0,       // only the progress moves
    Opening = 1,        // the pane cleared, the image's information lines
    NotResponding = 2,  // "nop" not answered
    Erasing = 3,        // before the staging area's erase
    EraseFailed = 4,
    Writing = 5,  // erased; the payload goes next
    PayloadWriteFailed = 6,
    HeaderWriteFailed = 7,
    Written = 8,  // all written; restarting
    RestartAfterWriteFailed = 9,
    SerialFlashDone = 10,
    RestartingIntoBoot = 11,
    EnterBootFailed = 12,
    InBootLoader = 13,
    InitFailed = 14,
    HeaderDownloadFailed = 15,
    HeaderDownloadLines = 16,
    BlockDownloadFailed = 17,
    BlockDownloadLines = 18,
    DoneFailed = 19,
    DoneLines = 20,
    NoReconnectionAfterDone = 21,
    Restarting = 22,
    FinalRestartFailed = 23,
    BootLoaderPathDone = 24,
    // Steps that keep a fitter from believing in an update that did not happen.
    OtherUnit = 25,     // the image was checked for another unit than the one connected
    FirmwareKept = 26,  // the serial-flash path ended with the old firmware running
    NotConfirmed = 27,  // the boot-loader path ended without the new image running
    // The unit runs the image's version, as it did before: whether it took the image is unknown.
    SameVersion = 28,
    // The image gives no version: what the unit runs now, with nothing to compare it with.
    NoVersion = 29,
    // Before anything is sent: the image to be staged is not newer than the running firmware.
    NotNewer = 30,
    // "fwupd op=done" went out but its answer was lost: the unit may have programmed the image.
    DoneAnswerLost = 31,
    // The unit went away during the boot loader's download: what it holds now and what to do.
    DownloadDisconnected = 32,
    // The unit went away while the image was staged in its serial flash.
    StagingDisconnected = 33,
    // The link went while the staged image's header was written: the update waits for the unit.
    CommitLinkLost = 34,
    // The unit is back after that; what it runs tells the outcome.
    CommitUnitBack = 35,
    // The unit went away at or after the header's write and did not come back: it may already
    // run the new image.
    FinishDisconnected = 36,
    // The unit stayed but its answer to the header's write did not come whole: it is restarted
    // so that what it runs tells whether the header reached the flash.
    CommitAnswerLost = 37,
};

struct TUpdateLine {
    QString text;
    bool error = false;  // red; otherwise the accent colour
};

struct TUpdateReport {
    TUpdateStep step = TUpdateStep::Opening;
    bool clear = false;  // clear the pane first
    std::vector<TUpdateLine> lines;
    bool scroll = false;                 // show the pane's last line afterwards
    std::optional<quint32> progressMax;  // set up the progress panel 0..max
    std::optional<quint32> progress;     // payload bytes written so far
};

class FirmwareUpdater {
public:
    using Reporter = std::function<void(const TUpdateReport&)>;

    struct Options {
        // Stage the image in the serial flash (used only for an application image).
        bool viaSerialFlash = false;
        // Shown in the opening block: the file and its size.
        QString filePath;
        qint64 fileSize = 0;
    };

    FirmwareUpdater(const FirmwareImage& image, Options options, FirmwareUpdateHost& host,
                    Reporter report);

    // Runs the whole update; true only when the unit is seen to run the new image at the end
    // (the held image may then be dropped).
    bool Run();

    // The command texts, as the unit gets them.
    static QString SerialFlashWrite(quint32 address, QByteArrayView bytes);
    static QString Download(QByteArrayView bytes);

    static constexpr quint32 kSerialFlashBlock = 512;
    static constexpr quint32 kBootLoaderBlock = 1024;

private:
    bool SerialFlashPath();
    bool BootLoaderPath();
    // Sends the restart command and waits for the unit to come back.
    bool RestartAndWait(const QString& command);
    // After the unit came back from the boot loader's programming: it runs the image's version.
    bool RunsImage() const;
    // The serial-flash path's end: done only when the unit came back running the image's
    // version and that is not the version it ran before.
    bool JudgeStagedImage();
    // The unit runs the staged image's version, which it did not run before.
    bool RunsStagedImage(const TUnitStatus& unit) const;
    // After the header: restarts the unit so that its boot loader takes the staged image, and
    // judges what it runs when it is back. headerWritten: the unit confirmed the header's write
    // (otherwise it may or may not have reached the flash).
    bool RestartAndJudgeStagedImage(bool headerWritten);
    // The link went while the header was written: waits for the unit and finds out.
    bool FinishAfterCommitLost();
    // True when the boot loader would not take the image by its version (it may still take it
    // by its build date, which the unit does not report).
    bool NotNewerThanRunning() const;
    TRecvState Send(const QString& command, int timeoutMs);
    // A command that got no answer because the unit went away: its port closed during the wait,
    // or it is no longer connected. A closed port counts even when the unit has been found again
    // by then, as a fast replug or a restart can do before the sender looks.
    bool UnitLost(TRecvState state);
    // The ends of an update whose unit went away while the image was being transferred.
    void ReportStagingLost();
    void ReportDownloadLost();
    // The end of a serial-flash update whose unit went away once the header was on its way.
    void ReportFinishLost();
    // After a lost answer to "fwupd op=done": what the fitter can do, by the unit's state.
    void ReportDoneAnswerLost();

    void Report(TUpdateStep step, std::vector<TUpdateLine> lines, bool scroll = true);
    // "Error: <message>!" in red.
    static TUpdateLine ErrorLine(const QString& message, const char* marks = "!");
    void ReportError(TUpdateStep step, const QString& message, const char* marks = "!",
                     bool withAnswer = false);
    void ReportAnswer(TUpdateStep step);
    void Progress(quint32 written);
    // "works with the firmware 1.02", "is not connected", ...: what the unit runs now.
    QString UnitNowText() const;
    // "> Current firmware version: 1.02" (or the boot loader's, for a boot-loader image); empty
    // when the unit reports no version of that kind.
    std::optional<TUpdateLine> CurrentVersionLine(const TUnitStatus& unit) const;
    // The end of an update whose image gives no version: the version the unit runs now.
    void ReportNoVersion();

    const FirmwareImage& FImage;
    const TFirmwareFileHeader FHeader;
    Options FOptions;
    FirmwareUpdateHost& FHost;
    Reporter FReport;
    TUnitStatus FStart;   // the unit when the update began
    QStringList FAnswer;  // the lines of the last answer
};

}  // namespace kvx
