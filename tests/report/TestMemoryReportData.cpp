/*
 * Checks the in-memory data set that feeds reports: walking its rows, looking up fields without
 * regard to case, and raising rt::Exception on wrong use.
 */
#include "report/MemoryReportData.h"

#include "runtime/Exceptions.h"

#include <gtest/gtest.h>

TEST(MemoryReportData, WalksRowsAndFindsFieldsIgnoringCase) {
    rpt::MemoryReportData data({QStringLiteral("COD"), QStringLiteral("TXT_ERRO")});
    data.appendRow({QStringLiteral("1"), QStringLiteral("uno")});
    data.appendRow({QStringLiteral("2"), QStringLiteral("dos")});
    // Row numbers start at 0, so the bytes go to "dos". They are kept apart from the text, which
    // stays readable next to them.
    data.setBytes(1, QStringLiteral("txt_erro"), QByteArray("\x89PNG", 4));

    QStringList seen;
    for (data.First(); !data.Eof(); data.Next())
        seen << data.fieldText(QStringLiteral("txt_erro")) + QLatin1Char('/') + QString::number(data.fieldBytes(QStringLiteral("TXT_ERRO")).size());
    EXPECT_EQ(seen, (QStringList{QStringLiteral("uno/0"), QStringLiteral("dos/4")}));
    EXPECT_EQ(data.fieldText(QStringLiteral("COD")), QString());  // at the end: no row, no text
}

TEST(MemoryReportData, BadUseIsReported) {
    rpt::MemoryReportData data({QStringLiteral("A")});
    // Two values are given for a single field.
    EXPECT_THROW(data.appendRow({QStringLiteral("1"), QStringLiteral("2")}), rt::Exception);
    data.appendRow({QStringLiteral("1")});
    data.First();
    try {
        data.fieldText(QStringLiteral("B"));
        FAIL() << "unknown field accepted";
    } catch (const rt::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Field 'B' not found"));
    }
    // Only row 0 exists, and setBytes does not add missing rows.
    EXPECT_THROW(data.setBytes(5, QStringLiteral("A"), {}), rt::Exception);
}
