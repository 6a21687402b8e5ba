#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>

// Keeps a window's size and position across runs, in "window.ini" of the data
// folder; the first time, placeFirstTime() fits the designed size to the screen. A saved place that no longer fits the
// screens (a monitor gone, a smaller one, another scale) is brought back inside the screen it is on.
class WindowGeometry : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // Under which group of the file the place is kept: "window", the main
    // window's; each kind of window has its own. Set before the window.
    Q_PROPERTY(QString settingsKey READ settingsKey WRITE setSettingsKey NOTIFY settingsKeyChanged)
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
public:
    using QObject::QObject;
    ~WindowGeometry() override;

    QString settingsKey() const { return m_key; }
    void setSettingsKey(const QString &key);
    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);
    // Whether a place was saved under key.
    static bool hasSaved(const QString &key);

    // Where a window of this wanted geometry goes on a screen with this available area.
    static QRect fitted(const QRect &wanted, const QRect &available);
    // Where a window of the designed size opens the first time: its shape
    // kept, scaled down to fit 90 % of the available area, never below the
    // minimum size, centred.
    static QRect firstPlace(const QSize &designed, const QRect &available, const QSize &minimum = {});
    // Places the main window so when no place was saved yet (called once, at start).
    static void placeFirstTime(QWindow *window);
    // "window.ini" in the data folder; empty when there is none.
    static QString file();

signals:
    void settingsKeyChanged();
    void windowChanged();

private:
    void restore();
    void save() const;

    QString m_key = QStringLiteral("window");
    QPointer<QQuickWindow> m_window;
    QTimer m_saveLater;
};
