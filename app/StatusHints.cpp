/*
 * Finds which status panel an x position falls in, and builds each panel's hint text from a
 * snapshot of the connection. Every text is looked up in the current language when it is asked
 * for, with a built-in Russian text beside each key.
 */
#include "app/StatusHints.h"

#include <QStringList>

#include "text/LangText.h"

namespace kvx {

namespace {

// Hints show their lines one under another; texts that carry Windows line ends are shown the
// same way.
QString Lines(const QStringList& parts) {
    // The parts are joined before the replace, so line ends inside any part change too. An empty
    // part still gives an empty line.
    QString text = parts.join(QLatin1Char('\n'));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QString PortHint(const char* key, const char* builtin, const TPortInfo& port,
                 const QString& properties) {
    // The first line is the translated label with the port's name, followed by its friendly name,
    // its instance ID and the shared properties, one per line.
    return Lines({QStringLiteral("%1: %2").arg(
                      GetLangText(QString::fromLatin1(key), QString::fromUtf8(builtin)), port.Name),
                  port.FrendlyName, port.InstanceID, properties});
}

}  // namespace

int GetStatusPanelAt(const std::vector<int>& widths, int x) {
    int sum = 0;
    // With widths 100, 50 and 80, x 120 gives panel 1, since 100 does not exceed 120 but 150 does.
    // x 230 falls past every panel and gives 2, and an empty list gives -1.
    for (size_t i = 0; i < widths.size(); ++i) {
        sum += widths[i];
        if (sum > x)
            return static_cast<int>(i);
    }
    return static_cast<int>(widths.size()) - 1;
}

QString StatusPanelHint(int panel, const TStatusHintInputs& in) {
    switch (panel) {
        case 0:
            if (!in.connected)
                return GetLangText(QStringLiteral("Disconnected"), QStringLiteral("Отключено"));
            // The serial number on the second line is padded with zeros to ten digits, so 1234
            // shows as 0000001234.
            return Lines({QStringLiteral("%1: %2").arg(GetLangText(QStringLiteral("ConnectedTo"),
                                                                   QStringLiteral("Подключено к")),
                                                       in.deviceName),
                          QStringLiteral("%1: %2")
                              .arg(GetLangText(QStringLiteral("SerialNumber"),
                                               QStringLiteral("Серийный номер")))
                              .arg(in.serialNumber, 10, 10, QLatin1Char('0')),
                          QStringLiteral("%1: %2").arg(
                              GetLangText(QStringLiteral("SerialPort"), QStringLiteral("Порт")),
                              in.port.Port1.Name)});
        case 1:
            // Port hints appear only while connected, and only for a port whose number is not 0.
            if (in.connected && in.port.Port1.No != 0)
                return PortHint("TerminalPort", "Порт терминала", in.port.Port1,
                                in.port.Properties);
            return {};
        case 2:
            if (in.connected && in.port.Port2.No != 0)
                return PortHint("LoggerPort", "Порт логгера", in.port.Port2, in.port.Properties);
            return {};
        case 3:
            if (!in.connected)
                return {};
            // Any state other than working mode or boot mode reads as unknown.
            switch (in.devState) {
                case TSTATE_FIRM:
                    return GetLangText(QStringLiteral("FirmMode"),
                                       QStringLiteral("Устройство находится в рабочем режиме")) +
                           QStringLiteral("...");
                case TSTATE_BOOT:
                    return GetLangText(QStringLiteral("BootMode"),
                                       QStringLiteral("Устройство находится в режиме загрузчика")) +
                           QStringLiteral("...");
                default:
                    return GetLangText(
                               QStringLiteral("UnknownMode"),
                               QStringLiteral("Устройство находится в неизвестном режиме")) +
                           QStringLiteral("...");
            }
        default:
            return {};
    }
}

}  // namespace kvx
