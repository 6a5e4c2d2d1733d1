#pragma once

#include <QString>

#include "ui/Styles.h"

namespace kvxtest {

// Notes the style the test program started with as the tool's start style, and puts it back when
// the test ends, so that a dark style one test switched on never reaches the next.
class StyleRestore {
public:
    StyleRestore() { kvx::StartStyleName = ProgramStartStyle(); }
    ~StyleRestore() { kvx::ApplyStyle(ProgramStartStyle()); }
    StyleRestore(const StyleRestore&) = delete;
    StyleRestore& operator=(const StyleRestore&) = delete;

    static const QString& ProgramStartStyle() {
        static const QString name = kvx::ActiveStyleName();
        return name;
    }
};

}  // namespace kvxtest
