/*
 * Checks two small helpers: colorFromText, which turns hex colour text into a 32-bit ARGB value,
 * and DeviceId::read, called both directly and with a callback. In each colour row, 0 marks text
 * that must be refused.
 */
#include "settings/device_id.h"
#include "theme/color_text.h"

#include <QSignalSpy>
#include <QSysInfo>
#include <QTest>

class TestDeviceAndColors : public QObject
{
    Q_OBJECT
private slots:
    void colorFromString_data();
    void colorFromString();
    void deviceId();
};

void TestDeviceAndColors::colorFromString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("argb");
    // Six digits gain an opaque alpha of FF. With eight digits the alpha comes first, so 8069b5a0
    // keeps alpha 80.
    QTest::newRow("hash, six digits") << "#69b5a0" << 0xFF69B5A0u;
    QTest::newRow("six digits") << "69b5a0" << 0xFF69B5A0u;
    QTest::newRow("upper case") << "#69B5A0" << 0xFF69B5A0u;
    QTest::newRow("eight digits keep alpha") << "#8069b5a0" << 0x8069B5A0u;
    QTest::newRow("eight digits, no hash") << "0069b5a0" << 0x0069B5A0u;
    QTest::newRow("plan colour") << "#ED8F41" << 0xFFED8F41u;
    // Only six or eight hex digits, after at most one leading hash, are read. These rows, from
    // short forms to non-ASCII digits, each expect 0.
    QTest::newRow("three digits") << "#fff" << 0u;
    QTest::newRow("empty") << "" << 0u;
    QTest::newRow("hash only") << "#" << 0u;
    QTest::newRow("two hashes") << "##69b5a0" << 0u;
    QTest::newRow("not hex") << "#69b5ag" << 0u;
    QTest::newRow("sign") << "+69b5a0" << 0u;
    QTest::newRow("blank") << " 69b5a0" << 0u;
    QTest::newRow("0x prefix") << "0x69b5a0" << 0u;
    QTest::newRow("seven digits") << "69b5a01" << 0u;
    QTest::newRow("nine digits") << "#69b5a0123" << 0u;
    QTest::newRow("arabic digits") << "#٦٩b5a0" << 0u;
}

void TestDeviceAndColors::colorFromString()
{
    QFETCH(QString, text);
    QFETCH(quint32, argb);
    QCOMPARE(quint32(colorFromText(text)), argb);
}

void TestDeviceAndColors::deviceId()
{
    const QString id = DeviceId::read();
    // machineUniqueId returns bytes, so they are turned into a QString as Latin-1 before
    // comparing.
    QCOMPARE(id, QString::fromLatin1(QSysInfo::machineUniqueId()));
    QCOMPARE(DeviceId::read(), id); // stable
    QString later = QStringLiteral("unset");
    DeviceId::read(this, [&](const QString &value) { later = value; });
    QCOMPARE(later, QStringLiteral("unset")); // handed over later, never in the call
    // QTRY_COMPARE processes events until the callback has stored the value, or until its default
    // timeout expires.
    QTRY_COMPARE(later, id);
}

QTEST_GUILESS_MAIN(TestDeviceAndColors)
#include "tst_device_and_colors.moc"
