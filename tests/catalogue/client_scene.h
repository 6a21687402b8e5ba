#pragma once

#include "app/app_context.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <functional>
#include <memory>

class WebViewWindow;

// The whole client (context, store, registry, navigation and the root window)
// in a real Qt Quick scene, with helpers to find and tap what the user sees.
class ClientScene
{
public:
    explicit ClientScene(const AppConfig &config);
    ~ClientScene();

    bool ready() const { return m_window != nullptr; }
    AppContext &context() { return *m_context; }
    Navigator &navigator() { return m_context->navigator(); }
    QQuickWindow *window() const { return m_window; }

    // The visible screen on top of the stack.
    QQuickItem *topScreen() const;
    // Items under root (the top screen when null) by objectName, visible ones only.
    QList<QQuickItem *> items(const QString &name, QQuickItem *root = nullptr) const;
    QQuickItem *item(const QString &name, QQuickItem *root = nullptr) const;
    // The first visible item whose Accessible.name (or text) is text.
    QQuickItem *itemWithText(const QString &text, QQuickItem *root = nullptr) const;
    // Clicks the item's centre, as a user would.
    void tap(QQuickItem *item) const;
    // Waits until the screen of this kind is on top and drawn.
    bool waitForScreen(const QString &kind, int timeoutMs = 10000) const;

    static QList<QQuickItem *> findAll(QQuickItem *root, const std::function<bool(QQuickItem *)> &match);

private:
    std::unique_ptr<AppContext> m_context;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
};

// Qt WebEngine's helper processes started by this process so far.
int webEngineProcesses();
// The web-view windows open now (book and payment windows).
QList<WebViewWindow *> webWindows();
