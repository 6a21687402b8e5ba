#include "test_support.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

AppConfig testConfig(const QString &dataDir)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("RUVO_DATA_DIR"), dataDir);
    env.insert(QStringLiteral("RUVO_SECRET_STORE"), QStringLiteral("file"));
    AppConfig::Result result = AppConfig::load({}, env);
    Q_ASSERT(result.error.isEmpty());
    return result.config;
}

TestApp::TestApp(const QString &dataDir)
    : config(testConfig(dataDir.isEmpty() ? dir.path() : dataDir))
    , context(std::make_unique<AppContext>(config))
{
    open();
}

TestApp::TestApp(const AppConfig &settings)
    : config(settings)
    , context(std::make_unique<AppContext>(config))
{
    open();
}

void TestApp::open()
{
    QSignalSpy opened(context.get(), &AppContext::storeOpened);
    context->openStore();
    if (!opened.wait(5000) || !opened.constFirst().constFirst().toBool())
        qFatal("the test store did not open");
}

TestApp::~TestApp() = default;

void failOnQmlErrors()
{
    // Every warning of the client's QML counts, but an image that could not be
    // fetched: the tests serve missing covers on purpose.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^qrc:/Ruvo/(?!.*QML Image: cover: Error transferring)")));
    // What Qt prints without the file's name: a type it cannot make, a binding loop.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^QQmlComponent: |Binding loop detected")));
}
