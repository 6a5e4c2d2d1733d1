#include "config/ConfigIOMessages.h"

#include "config/DeviceConfig.h"
#include "ui/Language.h"

namespace kvx {

namespace {

QString Text(const char* key, const char* builtin) {
    return GetLangText(QLatin1String(key), QString::fromUtf8(builtin));
}

QString BothFailedText(TConfigIO io) {
    return io == TConfigIO::Read ? Text("ReadParamsFailed", "Не удалось прочитать параметры")
                                 : Text("WriteParamsFailed", "Не удалось записать параметры");
}

TConfigIOMessage WithDetail(const QString& text, const QString& detail) {
    return {QStringLiteral("%1: %2").arg(text, detail),
            QStringLiteral("%1:\r\n%2").arg(text, detail)};
}

TConfigIOMessage Trailing(const QString& text) {
    const QString line = text + QStringLiteral("...");
    return {line, line};
}

}  // namespace

TConfigIOMessage ConfigIOFailureMessage(TConfigIO io, const QString& ioError) {
    if (ioError == QLatin1String(kNoAnswerMark))
        return Trailing(Text("DeviceNotResponding", "Устройство не отвечает"));
    if (ioError == QLatin1String(kLoadSaveFailedMark))
        return Trailing(BothFailedText(io));
    return WithDetail(io == TConfigIO::Read
                          ? Text("ReadParamError", "Не удалось прочитать параметр")
                          : Text("WriteParamError", "Не удалось записать параметр"),
                      ioError);
}

TConfigIOMessage ConfigIOBrokenMessage(TConfigIO io, const QString& reason) {
    return WithDetail(BothFailedText(io), reason);
}

QStringList SkippedParamLines(const QStringList& skipped) {
    if (skipped.isEmpty())
        return {};
    QStringList lines{Text("WriteUnsupportedParams", "Не поддерживаемые устройством установки:")};
    for (const QString& name : skipped)
        lines.append(QStringLiteral("  - %1").arg(name));
    return lines;
}

}  // namespace kvx
