#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The two snack-bar notices. Each writes its log line and shows the notice
// through the notice overlay, which queues it behind any notice on screen.
class Ui : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    static void ErrorSnackBar(const QString &message);
    static void SuccessSnackBar(const QString &message);

    Q_INVOKABLE void showError(const QString &message) { ErrorSnackBar(message); }
    Q_INVOKABLE void showSuccess(const QString &message) { SuccessSnackBar(message); }
    // A diagnostic line "prefix + text" from a screen.
    Q_INVOKABLE void log(const QString &prefix, const QString &text);
};
