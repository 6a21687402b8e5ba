#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

// Opens a book card's book in a web-view window of its own, beside the main window.
class BookLauncher : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE void launchWebView(const QString &url, QQuickWindow *mainWindow);
};
