#include "client_window.h"

#include "app/qml_engine.h"
#include "theme/fonts.h"

#include <QAccessible>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QTest>

QQuickItem *findItem(QQuickItem *root, const std::function<bool(QQuickItem *)> &match)
{
    if (!root)
        return nullptr;
    if (match(root))
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, match))
            return found;
    }
    return nullptr;
}

ClientWindow::ClientWindow(const AppConfig &settings)
{
    failOnQmlErrors();
    static const bool fonts = loadPackagedFonts();
    Q_UNUSED(fonts);
    QAccessible::setActive(true);
    app = std::make_unique<TestApp>(settings);
    engine = std::make_unique<QQmlApplicationEngine>();
    prepareQmlEngine(*engine);
    const bool firstStart = !QFileInfo::exists(QDir(settings.dataDir).filePath(QStringLiteral("window.ini")));
    engine->load(QUrl(QStringLiteral("qrc:/Ruvo/MyApp.qml")));
    Q_ASSERT(!engine->rootObjects().isEmpty());
    window = qobject_cast<QQuickWindow *>(engine->rootObjects().constFirst());
    // A first start fits the window to the screen, and the offscreen screen is
    // 800×600: the tests read the screens at the designed size.
    if (firstStart)
        window->resize(1280, 800);
    app->context->startUi();
    (void)QTest::qWaitForWindowExposed(window);
}

ClientWindow::~ClientWindow()
{
    engine.reset();
    app.reset();
}

QQuickItem *ClientWindow::topScreen() const
{
    return findItem(window->contentItem(),
        [](QQuickItem *i) { return i->objectName().startsWith(QLatin1String("screen:")) && i->isVisible(); });
}

QQuickItem *ClientWindow::item(const QString &objectName) const
{
    const auto match = [&objectName](QQuickItem *i) { return i->objectName() == objectName && i->isVisible(); };
    if (QQuickItem *found = findItem(topScreen(), match))
        return found;
    return findItem(window->contentItem(), match);
}

bool ClientWindow::waitForScreen(const QString &kind, int timeoutMs) const
{
    return QTest::qWaitFor(
        [&] {
            QQuickItem *top = topScreen();
            return top && top->objectName() == QLatin1String("screen:") + kind;
        },
        timeoutMs);
}

void ClientWindow::click(QQuickItem *target)
{
    Q_ASSERT_X(target, "ClientWindow::click", "no such item");
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

void ClientWindow::type(const QString &objectName, const QString &text)
{
    QQuickItem *field = item(objectName);
    Q_ASSERT_X(field, "ClientWindow::type", qPrintable(objectName));
    QQuickItem *input = field->property("inputItem").value<QQuickItem *>();
    (input ? input : field)->forceActiveFocus();
    typeText(text);
}

void ClientWindow::typeText(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClick(window, c.toLatin1());
        } else {
            QInputMethodEvent event;
            event.setCommitString(QString(c));
            QGuiApplication::sendEvent(window->focusObject(), &event);
        }
    }
}

namespace {
void collect(QAccessibleInterface *node, QList<QPair<int, QString>> &out, int depth)
{
    if (!node || depth > 60)
        return;
    if (!node->state().invisible)
        out.append({int(node->role()), node->text(QAccessible::Name)});
    for (int i = 0; i < node->childCount(); ++i)
        collect(node->child(i), out, depth + 1);
}
} // namespace

QList<QPair<int, QString>> ClientWindow::accessibleNodes() const
{
    QList<QPair<int, QString>> out;
    collect(QAccessible::queryAccessibleInterface(window), out, 0);
    return out;
}

bool ClientWindow::showsText(const QString &name) const
{
    const auto nodes = accessibleNodes();
    return std::any_of(nodes.begin(), nodes.end(), [&](const auto &n) { return n.second == name; });
}
