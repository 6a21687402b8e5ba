#pragma once

#include "app_singleton.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// Whether the service answers, as the screens learn it: while a kept copy
// stands in for an answer that did not come, the window shows a slim banner
// with the copy's age, and the screens are asked to load again when the
// connection returns (the platform's network information where it has one,
// else tries spaced out) or when the user asks (F5).
class Connectivity : public QObject, public AppSingleton<Connectivity>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // "أنت غير متصل — آخر تحديث …" while a kept copy stands in for want of a
    // connection, "الخدمة غير متاحة حاليا — آخر تحديث …" while it stands in for
    // a service that is down behind its front end; empty otherwise.
    Q_PROPERTY(QString offlineNotice READ offlineNotice NOTIFY changed)
public:
    // No default constructor, so QML always uses the app-wide instance from create().
    explicit Connectivity(QObject *parent);

    // who shows a copy kept at keptAt because the service did not answer;
    // serviceDown: the network answered for it (see LoadFailure::serviceDown).
    void standIn(QObject *who, const QDateTime &keptAt, bool serviceDown = false);
    // who shows what the service answered again.
    void standDown(QObject *who);
    // The service could not be reached: a try follows when the connection returns.
    void unreachable();
    // The service answered: screens still waiting for it try at once.
    void reachable();
    // Every screen loads again (F5).
    Q_INVOKABLE void refresh();
    // Forgets every copy shown (sign-out).
    void reset();

    QString offlineNotice() const;
    // How the banner says when the copy was kept, seen from now, and why.
    static QString noticeFor(const QDateTime &keptAt, const QDateTime &now, bool serviceDown = false);
    // The pause before the next try once attempt tries have failed.
    static int retryDelayMs(int attempt);

signals:
    void changed();
    // The service answered after it could not be reached.
    void serviceBack();
    // Screens that could not load try again.
    void retryNow();
    // Screens load again, whatever they show.
    void refreshRequested();

private:
    void watchNetwork();

    QHash<QObject *, QDateTime> m_standingIn;
    bool m_serviceDown = false; // why the last copy stood in
    QTimer m_retry;
    int m_attempt = 0;
    bool m_watching = false;
};
