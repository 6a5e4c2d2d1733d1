// The window's share of the firmware subsystem: the held image and the firmware update group.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QGroupBox;
class QToolButton;

namespace kvx {

struct FirmwarePart {
    // The held image: the header (payload offset 384) followed by the payload; loaded while
    // longer than the header. Replaced by a successful load, dropped by a failed one and by a
    // successful update.
    QByteArray FFWData;
    QString FFWFile;  // the file last chosen
    // Chosen while the unit was being identified: loaded at the identification's end, when the
    // identity it is checked against is known.
    bool FFWLoadPending = false;
    qint32 FFWFileSize = 0;  // of the file last loaded; 0 during a load and after a failed one
    quint32 FFWBase = 0;     // the load address of the image last loaded
    bool FUpdOTA = false;    // the serial-flash box when the update started

    QGroupBox* gboxFWUpdate = nullptr;
    QToolButton* btnOpenFirmware = nullptr;
    QToolButton* btnUpdateFirmware = nullptr;
};

}  // namespace kvx
