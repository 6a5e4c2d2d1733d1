#pragma once

#include <QByteArrayView>
#include <QString>
#include <array>
#include <functional>

namespace kvx {

// Turns the unit's log stream into lines: CR or LF ends a line (empty lines are skipped), TAB
// and bytes 32 to 255 are the characters with those codes, other control bytes vanish. A line
// longer than the buffer shows its first 4092 characters and "...".
class TLogLineAssembler {
public:
    static constexpr int kCapacity = 4096;

    // Feeds received bytes; each finished line goes to sink unless paused (a paused line is
    // lost, not held back).
    void Feed(QByteArrayView bytes, bool paused, const std::function<void(const QString&)>& sink);
    // The port closed: the line being assembled is dropped.
    void Reset() { FRxLogIdx = 0; }

    std::array<char16_t, kCapacity> FRxLogBuf{};
    quint32 FRxLogIdx = 0;
};

}  // namespace kvx
