#pragma once

#include "core/app_singleton.h"
#include <QColor>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <deque>

class QQmlEngine;
class QJSEngine;

// State of the notice overlay drawn above every screen: the modal loading
// overlay, the toast and the snack-bar notices (one at a time, in order).
class Notices : public QObject, public AppSingleton<Notices>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool loadingVisible READ loadingVisible NOTIFY loadingChanged)
    Q_PROPERTY(int loadingCount READ loadingCount NOTIFY loadingChanged)
    Q_PROPERTY(bool toastVisible READ toastVisible NOTIFY toastChanged)
    Q_PROPERTY(QString toastText READ toastText NOTIFY toastChanged)
    Q_PROPERTY(QColor toastColor READ toastColor NOTIFY toastChanged)
    Q_PROPERTY(bool snackShowing READ snackShowing NOTIFY snackChanged)
    Q_PROPERTY(bool snackPresent READ snackPresent NOTIFY snackChanged)
    Q_PROPERTY(SnackKind snackKind READ snackKind NOTIFY snackChanged)
    Q_PROPERTY(QString snackTitle READ snackTitle NOTIFY snackChanged)
    Q_PROPERTY(QString snackMessage READ snackMessage NOTIFY snackChanged)
    Q_PROPERTY(int snackWaiting READ snackWaiting NOTIFY snackChanged)
    Q_PROPERTY(bool snackHeld READ snackHeld NOTIFY snackChanged)
public:
    enum class SnackKind { Error, Success };
    Q_ENUM(SnackKind)

    static constexpr int toastMs = 2000;
    static constexpr int errorSnackMs = 1400; // the least an error shows
    static constexpr int successSnackMs = 1300;
    static constexpr int snackSlideMs = 1000;
    // Time to read a notice: its least, or longer as its text is long
    // (about 60 ms a character, as a young reader reads), at most 10 s.
    static int snackShowMs(SnackKind kind, const QString &message);
    // After the pointer leaves a held notice, it stays at least this long.
    static constexpr int afterHoldMs = 1000;

    // No default constructor, so QML always uses the app-wide instance from create().
    explicit Notices(QObject *parent);

    Q_INVOKABLE void showLoading();
    Q_INVOKABLE void closeLoadings();
    // Closes one overlay that showLoading() opened in round `round`; an overlay
    // of an earlier round was already closed by closeLoadings().
    void closeLoading(int round);
    int loadingRound() const { return m_loadingRound; }
    // The user gives up waiting: every request in flight ends as cancelled
    // (each caller tells its outcome) and the overlay closes.
    Q_INVOKABLE void cancelLoading();
    Q_INVOKABLE void showToast(const QString &text, const QColor &background = QColor());
    void showSnack(SnackKind kind, const QString &message);
    // Closes the showing snack bar (slides it out); true when one was showing.
    Q_INVOKABLE bool closeSnack();
    // While the pointer rests on the showing notice it does not go.
    Q_INVOKABLE void holdSnack(bool held);
    bool snackHeld() const { return m_held; }

    bool loadingVisible() const { return m_loadingCount > 0; }
    int loadingCount() const { return m_loadingCount; }
    bool toastVisible() const { return m_toastTimer.isActive(); }
    QString toastText() const { return m_toastText; }
    QColor toastColor() const { return m_toastColor; }
    // Showing: in view and not yet leaving. Present: in view or sliding out.
    bool snackShowing() const { return m_phase == Phase::Showing; }
    bool snackPresent() const { return m_phase != Phase::Idle; }
    SnackKind snackKind() const { return m_current.kind; }
    QString snackTitle() const;
    QString snackMessage() const { return m_current.message; }
    int snackWaiting() const { return int(m_waiting.size()); }

signals:
    void loadingChanged();
    void toastChanged();
    void snackChanged();

private:
    enum class Phase { Idle, Showing, Leaving };
    struct Snack
    {
        SnackKind kind = SnackKind::Error;
        QString message;
    };
    void showNextSnack();
    void startLeaving();

    int m_loadingCount = 0;
    int m_loadingRound = 0; // counts closeLoadings() calls
    QString m_toastText;
    QColor m_toastColor;
    QTimer m_toastTimer;
    Phase m_phase = Phase::Idle;
    Snack m_current;
    std::deque<Snack> m_waiting;
    QTimer m_snackTimer;
    bool m_held = false;
    int m_leftWhenHeld = 0;
};
