#pragma once

#include "test_support.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <functional>
#include <memory>

// The whole client in a real Qt Quick scene: app context, engine and main
// window, driven the way a user would (clicks and typing) and read back
// through items and the accessibility tree.
class ClientWindow
{
public:
    explicit ClientWindow(const AppConfig &settings);
    ~ClientWindow();

    Navigator &navigator() { return app->context->navigator(); }
    Notices &notices() { return app->context->notices(); }
    SessionStore &store() { return app->context->store(); }

    // The first visible item with this objectName, searched inside the top screen
    // and the overlays.
    QQuickItem *item(const QString &objectName) const;
    QQuickItem *topScreen() const;
    // Waits until the top screen is of this kind and built.
    bool waitForScreen(const QString &kind, int timeoutMs = 10000) const;
    void click(QQuickItem *target);
    void clickButton(const QString &objectName) { click(item(objectName)); }
    // Focuses the field (an AppTextFormField or any text input) and types the text.
    void type(const QString &objectName, const QString &text);
    // Types into whatever has the focus: key presses for ASCII, input-method text otherwise.
    void typeText(const QString &text);
    // Names of the accessible nodes that are shown, with their role.
    QList<QPair<int, QString>> accessibleNodes() const;
    bool showsText(const QString &name) const;

    std::unique_ptr<TestApp> app;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
};

QQuickItem *findItem(QQuickItem *root, const std::function<bool(QQuickItem *)> &match);
