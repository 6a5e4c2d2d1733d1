/*
 * Builds the pane lines for trouble-code listings, for the result of clearing the codes and for
 * the status report. Each text comes from the language table, with a built-in fallback, and ends
 * in a punctuation mark added here. The functions only build values. ServiceLogView::AddLine then
 * shows Red as red and Accent in the accent colour its caller passes. A listing is a heading, then
 * one line per record, and it ends in either the empty line or the failed line.
 */
#include "services/ServiceLogLines.h"

#include "text/LangText.h"

namespace kvx {

TPaneLine DTCHeadingLine() {
    return {GetLangText(QStringLiteral("DiagnosticTroubleCodes"),
                        QStringLiteral("Диагностические коды ошибок")) +
                QLatin1Char(':'),
            TPaneLine::Accent};
}

TPaneLine DTCRecordLine(int n, const TDTCRecord& record) {
    // The number is zero-padded to three digits: n = 7 gives "  - 007: " followed by the record
    // text. Padding never cuts, so n = 1234 keeps all four digits.
    return {QStringLiteral("  - %1: %2").arg(n, 3, 10, QLatin1Char('0')).arg(DTCRecordText(record)),
            TPaneLine::Red};
}

TPaneLine DTCReadFailedLine(int n) {
    // The message comes first and the record number follows in parentheses, as in "<message>!
    // (5)".
    return {QStringLiteral("%1! (%2)")
                .arg(GetLangText(QStringLiteral("ReadDTCFailed"),
                                 QStringLiteral("Не удалось считать код ошибки")))
                .arg(n),
            TPaneLine::Red};
}

TPaneLine DTCEmptyLine() {
    return {GetLangText(QStringLiteral("DTCRecordsEmpty"),
                        QStringLiteral("Записи об ошибках отсутствуют")) +
                QStringLiteral("..."),
            TPaneLine::Accent};
}

std::vector<TPaneLine> ClearDTCLines(TClearOutcome outcome) {
    switch (outcome) {
        case TClearOutcome::Cleared:
            return {{GetLangText(QStringLiteral("ClearDTCDone"),
                                 QStringLiteral("Очистка кодов ошибок выполнена")) +
                         QLatin1Char('!'),
                     TPaneLine::Accent}};
        // A lost answer gives two lines: a red notice and an accent line saying what to do next,
        // because the clear may or may not have taken effect.
        case TClearOutcome::Unconfirmed:
            return {{GetLangText(QStringLiteral("ClearDTCAnswerLost"),
                                 QStringLiteral("Ответ устройства на очистку кодов ошибок не "
                                                "получен")) +
                         QLatin1Char('!'),
                     TPaneLine::Red},
                    {GetLangText(QStringLiteral("ClearDTCMayBeApplied"),
                                 QStringLiteral("Очистка кодов ошибок могла быть выполнена, а "
                                                "могла и нет: считайте коды ошибок ещё раз")) +
                         QLatin1Char('.'),
                     TPaneLine::Accent}};
        // Refused breaks out to the shared failure line below, and so would any value outside the
        // three cases.
        case TClearOutcome::Refused:
            break;
    }
    return {{GetLangText(QStringLiteral("ClearDTCFailed"),
                         QStringLiteral("Не удалось очистить коды ошибок")) +
                 QLatin1Char('!'),
             TPaneLine::Red}};
}

std::vector<TPaneLine> StatusLines(const QStringList& entries) {
    // An empty list gives only the single no-errors line, without the heading.
    if (entries.isEmpty())
        return {{GetLangText(QStringLiteral("NoErrors"), QStringLiteral("Нет ошибок")) +
                     QStringLiteral("..."),
                 TPaneLine::Accent}};
    std::vector<TPaneLine> lines{
        {GetLangText(QStringLiteral("Status"), QStringLiteral("Статус")) + QLatin1Char(':'),
         TPaneLine::Accent}};
    // Each entry is indented under the heading and shown in red.
    for (const QString& entry : entries)
        lines.push_back({QStringLiteral("  - ") + entry, TPaneLine::Red});
    return lines;
}

}  // namespace kvx
