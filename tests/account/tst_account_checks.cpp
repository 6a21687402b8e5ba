// The registration checks and the form fields' rule, as tables.
#include "controllers/signup_controller.h"
#include "helper/shared_methods.h"

#include <QTest>

class TestAccountChecks : public QObject
{
    Q_OBJECT
private slots:
    void mobilePattern_data()
    {
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<bool>("valid");
        QTest::newRow("ten digits") << "0599123456" << true;
        QTest::newRow("hyphens after the third and sixth") << "059-912-3456" << true;
        QTest::newRow("parentheses and spaces") << "(059) 912 3456" << true;
        QTest::newRow("plus and twelve digits") << "+970599123456" << true;
        QTest::newRow("dots") << "059.912.3456" << true;
        QTest::newRow("five digits") << "05991" << false;
        QTest::newRow("fourteen digits") << "05991234567890" << false;
        QTest::newRow("a letter") << "059912345a" << false;
        QTest::newRow("arabic-indic digits") << "٠٥٩٩١٢٣٤٥٦" << false;
        QTest::newRow("empty") << "" << false;
    }
    void mobilePattern()
    {
        QFETCH(QString, mobile);
        QFETCH(bool, valid);
        QCOMPARE(SignupController::isValidPhoneNumber(mobile), valid);
    }

    void digitsOnly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("digits");
        QTest::newRow("digits") << "12345" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("space between") << "123 45" << false;
        QTest::newRow("hyphen between") << "123-45" << false;
        QTest::newRow("arabic-indic") << "١٢٣" << false;
        QTest::newRow("name") << "سارة" << false;
    }
    void digitsOnly()
    {
        QFETCH(QString, text);
        QFETCH(bool, digits);
        QCOMPARE(SignupController::isDigitsOnly(text), digits);
    }

    void fieldCheck_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("keyboard");
        QTest::addColumn<bool>("validate");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty required") << "" << int(SharedMethods::Name) << true << "مطلوب";
        QTest::newRow("spaces pass") << "   " << int(SharedMethods::EmailAddress) << true << "";
        QTest::newRow("not validated") << "" << int(SharedMethods::Phone) << false << "";
        QTest::newRow("filled email") << "a" << int(SharedMethods::EmailAddress) << true << "";
    }
    void fieldCheck()
    {
        QFETCH(QString, text);
        QFETCH(int, keyboard);
        QFETCH(bool, validate);
        QFETCH(QString, error);
        QCOMPARE(SharedMethods::fieldError(text, "مطلوب", SharedMethods::KeyboardType(keyboard), validate), error);
        QCOMPARE(SharedMethods::email(""), QStringLiteral("empty"));
    }
};

QTEST_GUILESS_MAIN(TestAccountChecks)
#include "tst_account_checks.moc"
