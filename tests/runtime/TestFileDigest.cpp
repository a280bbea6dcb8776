/*
 * Checks that digestFile reports the bytes, line feeds and lowercase hex SHA-256 of a file, and
 * throws EInOutError for a missing one.
 */
#include "runtime/Exceptions.h"
#include "runtime/FileDigest.h"

#include "testmain/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace rt;

TEST(FileDigest, GivesSizeLineFeedsAndSha256) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f"));
    qvtest::writeFile(path, "abc");
    const FileFacts f = digestFile(path);
    EXPECT_EQ(f.bytes, 3);
    EXPECT_EQ(f.lines, 0);
    EXPECT_EQ(f.sha256, QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // The lone carriage return after "b" adds no line, so three are expected.
    qvtest::writeFile(path, "a\r\nb\rc\n\n");
    EXPECT_EQ(digestFile(path).lines, 3);
    EXPECT_THROW(digestFile(dir.filePath(QStringLiteral("no-such"))), EInOutError);
}
