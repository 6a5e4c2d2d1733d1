#include "config/ConfigIOMessages.h"

#include "config/DeviceConfig.h"
#include "ui/Language.h"

namespace kvx {

namespace {

QString BothFailedText(TConfigIO io) {
    return io == TConfigIO::Read
               ? kvx::GetLangText("ReadParamsFailed", "Не удалось прочитать параметры")
               : kvx::GetLangText("WriteParamsFailed", "Не удалось записать параметры");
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
        return Trailing(kvx::GetLangText("DeviceNotResponding", "Устройство не отвечает"));
    if (ioError == QLatin1String(kLoadSaveFailedMark))
        return Trailing(BothFailedText(io));
    return WithDetail(io == TConfigIO::Read
                          ? kvx::GetLangText("ReadParamError", "Не удалось прочитать параметр")
                          : kvx::GetLangText("WriteParamError", "Не удалось записать параметр"),
                      ioError);
}

TConfigIOMessage ConfigIOBrokenMessage(TConfigIO io, const QString& reason) {
    return WithDetail(BothFailedText(io), reason);
}

QStringList SkippedParamLines(const QStringList& skipped) {
    if (skipped.isEmpty())
        return {};
    QStringList lines{
        kvx::GetLangText("WriteUnsupportedParams", "Не поддерживаемые устройством установки:")};
    for (const QString& name : skipped)
        lines.append(QStringLiteral("  - %1").arg(name));
    return lines;
}

}  // namespace kvx
