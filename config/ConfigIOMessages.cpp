#include "config/ConfigIOMessages.h"

#include "text/LangText.h"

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

// A headline, the name it concerns (a parameter's, a file's) when there is one, and the
// sentences that say what it means: one line for the log, paragraphs in the box.
TConfigIOMessage Told(const QString& head, const QString& name, const QStringList& sentences) {
    TConfigIOMessage message{head, head};
    if (!name.isEmpty()) {
        message.logLine += QStringLiteral(": ") + name;
        message.boxText += QStringLiteral(":\r\n") + name;
    }
    for (const QString& sentence : sentences) {
        message.logLine += QStringLiteral(". ") + sentence;
        message.boxText += QStringLiteral("\r\n\r\n") + sentence + QLatin1Char('.');
    }
    if (!sentences.isEmpty())
        message.logLine += QLatin1Char('.');
    return message;
}

bool IsMark(const QString& ioError) {
    return ioError == QLatin1String(kNoAnswerMark) || ioError == QLatin1String(kLoadSaveFailedMark);
}

QString EditorKeptText() {
    return kvx::GetLangText("EditorValuesKept", "Значения в редакторе не изменены");
}

// "psave v" went out and its answer did not come back: the unit may have saved or not, and
// only reading the configuration again tells which.
QString SaveMayBeAppliedText() {
    return kvx::GetLangText("ParamsSaveMayBeApplied",
                            "Сохранение параметров могло быть выполнено, а могло и нет: "
                            "считайте конфигурацию ещё раз, чтобы увидеть, что хранит устройство");
}

// The unit went away under a sequence: what it holds now depends on how far the sequence got.
TConfigIOMessage DisconnectedMessage(TConfigIO io, const QString& ioError) {
    const QString name = IsMark(ioError) ? QString() : ioError;
    if (io == TConfigIO::Read)
        return Told(
            kvx::GetLangText("ReadDisconnected", "Устройство отключено во время чтения параметров"),
            name, {EditorKeptText()});
    QString consequence;
    if (ioError == QLatin1String(kNoAnswerMark))
        consequence = kvx::GetLangText("WriteNothingSent", "Ни один параметр не был отправлен");
    else if (ioError == QLatin1String(kLoadSaveFailedMark))
        consequence = SaveMayBeAppliedText();
    else
        // The values set so far are live but not saved ("psave v" was not sent).
        consequence = kvx::GetLangText(
            "WritePartlyApplied",
            "Новые значения не сохранены в устройстве: до перезапуска оно может работать с "
            "частью из них. Запишите параметры ещё раз");
    return Told(
        kvx::GetLangText("WriteDisconnected", "Устройство отключено во время записи параметров"),
        name, {consequence});
}

// A write that stopped at a parameter: the parameter, why, and what the unit runs with now,
// which depends on whether it had confirmed any parameter before.
TConfigIOMessage ParamNotWrittenMessage(const QString& name, const QString& why, int paramsSet,
                                        const QString& noneSet, const QString& someSet) {
    return Told(kvx::GetLangText("WriteParamError", "Не удалось записать параметр"), name,
                {why, paramsSet == 0 ? noneSet : someSet});
}

// The unit answered "* FAIL" to a write's parameter or to "psave v": what it runs with now.
TConfigIOMessage RefusedWriteMessage(const QString& ioError, int paramsSet) {
    if (ioError == QLatin1String(kLoadSaveFailedMark))
        return Told(BothFailedText(TConfigIO::Write), {},
                    {kvx::GetLangText("ParamsSaveRefused",
                                      "Устройство отказалось сохранить параметры: все новые "
                                      "значения установлены и действуют до его перезапуска, но "
                                      "не сохранены. Запишите параметры ещё раз")});
    // The unit refused that parameter's value: the ones it confirmed before it are live.
    return ParamNotWrittenMessage(
        ioError, kvx::GetLangText("WriteValueRefused", "Устройство не приняло его значение"),
        paramsSet,
        kvx::GetLangText("WriteRefusedNothingChanged",
                         "Параметры в устройстве не изменены. Исправьте значение и запишите "
                         "параметры ещё раз"),
        kvx::GetLangText("WriteRefusedPartlyApplied",
                         "Новые значения не сохранены в устройстве: до перезапуска оно работает с "
                         "теми из них, что были записаны до этого параметра. Исправьте значение и "
                         "запишите параметры ещё раз"));
}

// A parameter's set went out and its answer never came, the unit still there: the ones it
// confirmed before are live, none is saved ("psave v" was not sent), and the silent one may or
// may not have been set.
TConfigIOMessage UnansweredWriteMessage(const QString& name, int paramsSet) {
    return ParamNotWrittenMessage(
        name, kvx::GetLangText("WriteNoAnswer", "Устройство не ответило"), paramsSet,
        kvx::GetLangText("WriteNoAnswerNothingSaved",
                         "Сохранённые параметры устройства не изменены; до перезапуска оно, "
                         "возможно, работает с новым значением этого параметра. Запишите "
                         "параметры ещё раз"),
        kvx::GetLangText("WriteNoAnswerPartlyApplied",
                         "Новые значения не сохранены в устройстве: до перезапуска оно работает с "
                         "теми из них, что были записаны до этого параметра, а возможно, и с ним. "
                         "Запишите параметры ещё раз"));
}

QString LoadReasonText(TConfigLoadError::TKind kind) {
    switch (kind) {
        case TConfigLoadError::Unreadable:
            return kvx::GetLangText("ConfigFileUnreadable", "Файл не удалось прочитать");
        case TConfigLoadError::NotXml:
            return kvx::GetLangText("ConfigFileNotXml", "Файл не является документом XML");
        case TConfigLoadError::OtherRoot:
            return kvx::GetLangText("ConfigFileOtherRoot", "Корневой элемент файла не ParamList");
        case TConfigLoadError::NoKnownParameters:
            return kvx::GetLangText("ConfigFileNoKnownParams",
                                    "В файле нет ни одного параметра, известного программе");
        case TConfigLoadError::NoParameters:
        case TConfigLoadError::None:
            break;
    }
    return kvx::GetLangText("ConfigFileNoParams", "В элементе ParamList нет параметров");
}

}  // namespace

TConfigIOMessage ConfigIOFailureMessage(TConfigIO io, const QString& ioError, TLastExchange last,
                                        int paramsSet) {
    if (last == TLastExchange::LinkLost)
        return DisconnectedMessage(io, ioError);
    if (io == TConfigIO::Write && last == TLastExchange::Refused &&
        ioError != QLatin1String(kNoAnswerMark))
        return RefusedWriteMessage(ioError, paramsSet);
    if (io == TConfigIO::Write && last == TLastExchange::AnswerLost && !IsMark(ioError))
        return UnansweredWriteMessage(ioError, paramsSet);
    if (ioError == QLatin1String(kNoAnswerMark))
        return Trailing(kvx::GetLangText("DeviceNotResponding", "Устройство не отвечает"));
    if (ioError == QLatin1String(kLoadSaveFailedMark)) {
        if (io == TConfigIO::Write && last == TLastExchange::AnswerLost)
            return Told(kvx::GetLangText("ParamsSaveAnswerLost",
                                         "Ответ устройства на сохранение параметров не получен"),
                        {}, {SaveMayBeAppliedText()});
        return Trailing(BothFailedText(io));
    }
    return WithDetail(io == TConfigIO::Read
                          ? kvx::GetLangText("ReadParamError", "Не удалось прочитать параметр")
                          : kvx::GetLangText("WriteParamError", "Не удалось записать параметр"),
                      ioError);
}

TConfigIOMessage ConfigIOBrokenMessage(TConfigIO io, const QString& reason) {
    return WithDetail(BothFailedText(io), reason);
}

TConfigIOMessage ConfigLoadFailureMessage(const QString& fileName, const TConfigLoadError& error) {
    QString reason = LoadReasonText(error.kind);
    if (error.kind == TConfigLoadError::Unreadable && !error.detail.isEmpty())
        reason = error.detail;  // the file's error names its cause, in the interface language
    else if (!error.detail.isEmpty())
        reason += QStringLiteral(" (%1)").arg(error.detail);
    return Told(kvx::GetLangText("ConfigLoadFailed", "Не удалось загрузить конфигурацию из файла"),
                fileName, {reason, EditorKeptText()});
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
