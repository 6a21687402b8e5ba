/*
 * Builds the whole client for a test and finds and taps items in its Qt Quick scene. The
 * constructor opens the context's store and waits for it, then loads the root QML into a new
 * engine and takes the first root object as the window. ready() stays false when the store fails
 * or times out, or when no window results. Every lookup goes through findAll, a depth-first walk
 * over visible items, so a hidden item hides its whole subtree.
 */
#include "client_scene.h"

#include "webview/web_view_window.h"

#include "app/qml_engine.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

ClientScene::ClientScene(const AppConfig &config)
    : m_context(std::make_unique<AppContext>(config))
{
    failOnQmlErrors();
    // The spy is attached before openStore, so a storeOpened emitted during the call is still
    // recorded.
    QSignalSpy opened(m_context.get(), &AppContext::storeOpened);
    m_context->openStore();
    // The first argument of the first emission is the outcome; on timeout or false the constructor
    // stops here, so m_window stays null.
    if (!opened.wait(5000) || !opened.constFirst().constFirst().toBool())
        return;
    m_engine = std::make_unique<QQmlApplicationEngine>();
    prepareQmlEngine(*m_engine);
    // window.ini is checked before the QML loads; only when it is absent is the window resized
    // below.
    const bool firstStart = !QFileInfo::exists(QDir(config.dataDir).filePath(QStringLiteral("window.ini")));
    m_engine->load(QUrl(QStringLiteral("qrc:/Ruvo/MyApp.qml")));
    if (m_engine->rootObjects().isEmpty())
        return;
    // qobject_cast yields null when the first root object is not a QQuickWindow, which leaves
    // ready() false.
    m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
    // A first start fits the window to the 800×600 offscreen screen; the
    // tests read the screens at the designed size.
    if (m_window && firstStart)
        m_window->resize(1280, 800);
    // The exposure result is ignored, so ready() does not report whether the window was drawn.
    if (m_window)
        (void)QTest::qWaitForWindowExposed(m_window);
}

ClientScene::~ClientScene()
{
    // The engine is reset before the context, so QML objects are destroyed while the context still
    // exists.
    m_engine.reset();
    m_context.reset();
}

QList<QQuickItem *> ClientScene::findAll(QQuickItem *root, const std::function<bool(QQuickItem *)> &match)
{
    QList<QQuickItem *> out;
    // QQuickItem::isVisible is false under a hidden ancestor, so the walk stops at the first
    // hidden item.
    if (!root || !root->isVisible())
        return out;
    if (match(root))
        out.append(root);
    // Pre-order: a parent is matched before its children, and children follow childItems order.
    for (QQuickItem *child : root->childItems())
        out.append(findAll(child, match));
    return out;
}

QQuickItem *ClientScene::topScreen() const
{
    if (!m_window)
        return nullptr;
    const QList<QQuickItem *> screens = findAll(
        m_window->contentItem(), [](QQuickItem *i) { return i->objectName().startsWith(QLatin1String("screen:")); });
    // The last match in that walk order is the one taken as the top screen.
    return screens.isEmpty() ? nullptr : screens.constLast();
}

QList<QQuickItem *> ClientScene::items(const QString &name, QQuickItem *root) const
{
    // With no window, topScreen is null and findAll returns an empty list.
    if (!root)
        root = topScreen();
    return findAll(root, [&](QQuickItem *i) { return i->objectName() == name; });
}

QQuickItem *ClientScene::item(const QString &name, QQuickItem *root) const
{
    const QList<QQuickItem *> all = items(name, root);
    return all.isEmpty() ? nullptr : all.constFirst();
}

QQuickItem *ClientScene::itemWithText(const QString &text, QQuickItem *root) const
{
    if (!root)
        root = m_window ? m_window->contentItem() : nullptr;
    const QList<QQuickItem *> all = findAll(root, [&](QQuickItem *i) {
        return i->property("text").toString() == text || i->property("label").toString() == text;
    });
    return all.isEmpty() ? nullptr : all.constFirst();
}

void ClientScene::tap(QQuickItem *item) const
{
    if (!item || !m_window)
        return;
    // Example: a 100×40 item at scene (10, 20) is clicked at (60, 40).
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

bool ClientScene::waitForScreen(const QString &kind, int timeoutMs) const
{
    return QTest::qWaitFor(
        [&] {
            QQuickItem *top = topScreen();
            // The match is exact: kind "home" needs objectName "screen:home".
            return top && top->objectName() == QLatin1String("screen:") + kind;
        },
        timeoutMs);
}

QList<WebViewWindow *> webWindows()
{
    QList<WebViewWindow *> out;
    for (QWindow *w : QGuiApplication::topLevelWindows()) {
        // Only windows whose "host" property holds a WebViewWindow are counted.
        if (auto *handle = qobject_cast<WebViewWindow *>(w->property("host").value<QObject *>()))
            out.append(handle);
    }
    return out;
}

int webEngineProcesses()
{
    const QString self = QString::number(QCoreApplication::applicationPid());
    int count = 0;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString line = QString::fromLatin1(stat.readAll());
        // pid (comm) state ppid ...
        const qsizetype close = line.lastIndexOf(QLatin1Char(')'));
        // Example: "4321 (QtWebEngineProc) S 1234 …" gives rest = ["S", "1234", …]. rest.at(1) is
        // the parent pid.
        const QStringList rest = line.mid(close + 2).split(QLatin1Char(' '));
        // Only direct children of this process count.
        if (rest.size() > 1 && rest.at(1) == self && line.contains(QLatin1String("QtWebEngine")))
            ++count;
    }
    return count;
}
