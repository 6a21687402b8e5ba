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
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
public:
    using QObject::QObject;
    ~WindowGeometry() override;

    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);

    // Where a window of this wanted geometry goes on a screen with this available area.
    static QRect fitted(const QRect &wanted, const QRect &available);
    // Where a window of the designed size opens the first time: at most 90 %
    // of the available area in each direction, centred.
    static QRect firstPlace(const QSize &designed, const QRect &available);
    // Places the main window so when no place was saved yet (called once, at start).
    static void placeFirstTime(QWindow *window);
    // "window.ini" in the data folder; empty when there is none.
    static QString file();

signals:
    void windowChanged();

private:
    void restore();
    void save() const;

    QPointer<QQuickWindow> m_window;
    QTimer m_saveLater;
};
