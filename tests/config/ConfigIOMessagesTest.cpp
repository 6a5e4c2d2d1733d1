// How a failed configuration read or write is told, by the reason it failed.
#include <gtest/gtest.h>

#include "config/ConfigIOMessages.h"

namespace {

using kvx::TConfigIO;

TEST(ConfigIOMessages, FailureTextsByReason) {
    struct Case {
        TConfigIO io;
        const char* ioError;
        const char* log;
        const char* box;
    };
    const Case cases[] = {
        {TConfigIO::Read, "#", "Устройство не отвечает...", "Устройство не отвечает..."},
        {TConfigIO::Write, "#", "Устройство не отвечает...", "Устройство не отвечает..."},
        {TConfigIO::Read, "@", "Не удалось прочитать параметры...",
         "Не удалось прочитать параметры..."},
        {TConfigIO::Write, "@", "Не удалось записать параметры...",
         "Не удалось записать параметры..."},
        {TConfigIO::Read, "EGTS_VEHICLE_VIN", "Не удалось прочитать параметр: EGTS_VEHICLE_VIN",
         "Не удалось прочитать параметр:\r\nEGTS_VEHICLE_VIN"},
        {TConfigIO::Write, "ECALL_MSD_VERSION", "Не удалось записать параметр: ECALL_MSD_VERSION",
         "Не удалось записать параметр:\r\nECALL_MSD_VERSION"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ioError);
        const kvx::TConfigIOMessage m =
            kvx::ConfigIOFailureMessage(c.io, QString::fromUtf8(c.ioError));
        EXPECT_EQ(m.logLine, QString::fromUtf8(c.log));
        EXPECT_EQ(m.boxText, QString::fromUtf8(c.box));
    }
}

TEST(ConfigIOMessages, AnErrorOfAnotherKindIsAFailureWithItsReason) {
    const kvx::TConfigIOMessage m =
        kvx::ConfigIOBrokenMessage(TConfigIO::Write, QStringLiteral("Write error"));
    EXPECT_EQ(m.logLine, QStringLiteral("Не удалось записать параметры: Write error"));
    EXPECT_EQ(m.boxText, QStringLiteral("Не удалось записать параметры:\r\nWrite error"));
}

TEST(ConfigIOMessages, SkippedParametersAreListedUnderAHeading) {
    EXPECT_TRUE(kvx::SkippedParamLines({}).isEmpty());
    EXPECT_EQ(kvx::SkippedParamLines({"EGTS_UNIT_IMEI", "ACCL_CAL_Z"}),
              QStringList({"Не поддерживаемые устройством установки:", "  - EGTS_UNIT_IMEI",
                           "  - ACCL_CAL_Z"}));
}

}  // namespace
