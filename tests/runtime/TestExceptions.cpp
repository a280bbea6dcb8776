#include "runtime/Exceptions.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace rt;

// The operator sees our own message whole, and another library's what() as UTF-8.
TEST(Exceptions, MessageOfAnyError) {
    const QString texto = QStringLiteral("Año ñandú: €");
    const EDatabaseError ours(texto);
    const EHttpError http(QStringLiteral("Error on request:\r\n") + texto, 500);
    const std::runtime_error theirs(texto.toStdString());
    EXPECT_EQ(messageOf(ours), texto);
    EXPECT_EQ(messageOf(http), QStringLiteral("Error on request:\r\n") + texto);
    EXPECT_EQ(messageOf(theirs), texto);
}
