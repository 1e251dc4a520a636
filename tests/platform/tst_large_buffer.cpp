/*
 * Checks that LargeBuffer hands out writable memory of exactly the asked size, on both sides of
 * the 2 MiB large page boundary, and that moving it passes the block on without copying.
 */
#include "platform/large_buffer.h"

#include <QTest>

#include <cstring>

class TestLargeBuffer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void holdsItsSize_data();
    void holdsItsSize();
    void movesOwnership();
};

void TestLargeBuffer::holdsItsSize_data() {
    QTest::addColumn<qulonglong>("size");

    const qulonglong largePage = 2 * 1024 * 1024;
    QTest::newRow("empty") << qulonglong(0);
    QTest::newRow("small") << qulonglong(1000);
    QTest::newRow("just under a large page") << largePage - 1;
    QTest::newRow("a large page") << largePage;
    QTest::newRow("a 12 megapixel picture") << qulonglong(4000 * 3000);
}

// Every byte up to the size is usable: the last one too.
void TestLargeBuffer::holdsItsSize() {
    QFETCH(qulonglong, size);
    LargeBuffer buffer(size);
    QCOMPARE(buffer.size(), std::size_t(size));
    QVERIFY(buffer.data());
    // A buffer of size zero still has a non-null pointer, unlike a default-constructed or
    // moved-from one. Returning here keeps size - 1 from wrapping around.
    if (size == 0)
        return;
    std::memset(buffer.data(), 0x5a, size);
    QCOMPARE(buffer.data()[0], 0x5a);
    QCOMPARE(buffer.data()[size - 1], 0x5a);
}

// The bytes go with the move and the source is left empty; each block is released once.
void TestLargeBuffer::movesOwnership() {
    LargeBuffer first(3 * 1024 * 1024);
    first.data()[0] = 7;
    const unsigned char* const block = first.data();

    LargeBuffer second(std::move(first));
    QCOMPARE(second.data(), block);
    QCOMPARE(second.size(), std::size_t(3 * 1024 * 1024));
    QCOMPARE(first.data(), nullptr);
    QCOMPARE(first.size(), std::size_t(0));

    LargeBuffer third(100);
    // The target already owns 100 bytes, so the assignment has to give those up before taking over
    // the block of second. Equal addresses show that nothing was copied.
    third = std::move(second);
    QCOMPARE(third.data(), block);
    QCOMPARE(third.data()[0], 7);
    QCOMPARE(third.size(), std::size_t(3 * 1024 * 1024));
    third = LargeBuffer();
    QCOMPARE(third.data(), nullptr);
}

QTEST_GUILESS_MAIN(TestLargeBuffer)
#include "tst_large_buffer.moc"
