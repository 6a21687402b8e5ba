/*
 * Restores a QML window's saved rectangle when the window is set. It then saves the rectangle from
 * a 500 ms single-shot timer that every move or resize restarts; the timer is flushed when the
 * window hides or this object is destroyed. Places live in one INI file per data folder, each
 * under its settings key's group. fitted() pulls a restored rectangle inside one screen's
 * available area. firstPlace() and placeFirstTime() size and centre the main window when nothing
 * was saved under "window".
 */
#include "window_geometry.h"

#include "settings/app_config.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace {
QString geometryKey(const QString &group)
{
    return group + QStringLiteral("/geometry");
}
} // namespace

WindowGeometry::~WindowGeometry()
{
    // A save still pending at destruction is written now, so a move made in the last 500 ms is not
    // lost.
    if (m_saveLater.isActive())
        save();
}

void WindowGeometry::setSettingsKey(const QString &key)
{
    if (m_key == key)
        return;
    m_key = key;
    emit settingsKeyChanged();
}

bool WindowGeometry::hasSaved(const QString &key)
{
    const QString path = file();
    // With no data folder nothing can have been saved, so the answer is false without opening a
    // file.
    return !path.isEmpty() && QSettings(path, QSettings::IniFormat).contains(geometryKey(key));
}

void WindowGeometry::setWindow(QQuickWindow *window)
{
    if (m_window == window)
        return;
    // Drops every connection from the old window to this object, so its moves no longer restart
    // the timer for the new window's key.
    if (m_window)
        m_window->disconnect(this);
    m_window = window;
    emit windowChanged();
    if (!m_window)
        return;
    // Restored before the move and resize handlers are connected, so the restore's own geometry
    // change does not start a save.
    restore();
    // Saved a moment after the user stops moving or resizing, and at close.
    m_saveLater.setSingleShot(true);
    m_saveLater.setInterval(500);
    // UniqueConnection keeps a second setWindow() from connecting the timer twice and saving twice
    // per timeout.
    connect(&m_saveLater, &QTimer::timeout, this, &WindowGeometry::save, Qt::UniqueConnection);
    const auto later = [this] { m_saveLater.start(); };
    connect(m_window, &QWindow::xChanged, this, later);
    connect(m_window, &QWindow::yChanged, this, later);
    connect(m_window, &QWindow::widthChanged, this, later);
    connect(m_window, &QWindow::heightChanged, this, later);
    // Hiding, as at close, writes a pending change at once instead of waiting for the timer.
    connect(m_window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible && m_saveLater.isActive()) {
            m_saveLater.stop();
            save();
        }
    });
}

QString WindowGeometry::file()
{
    const QString folder = AppConfig::current().dataDir;
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("window.ini"));
}

QRect WindowGeometry::fitted(const QRect &wanted, const QRect &available)
{
    // An empty available area (no usable screen) leaves the wanted rectangle untouched.
    if (available.isEmpty())
        return wanted;
    QSize size = wanted.size().boundedTo(available.size());
    QPoint topLeft = wanted.topLeft();
    // A window wholly off the area is centred in it; one that overlaps is only clamped below.
    if (!available.intersects(QRect(topLeft, size)))
        topLeft = available.topLeft()
            + QPoint((available.width() - size.width()) / 2, (available.height() - size.height()) / 2);
    // Clamps so the whole window lies inside: with available 0,0 1920×1040 and wanted 400×300 at x
    // 1800, the bound is 1919 − 400 + 1 = 1520, so x becomes 1520.
    topLeft.setX(qBound(available.left(), topLeft.x(), available.right() - size.width() + 1));
    topLeft.setY(qBound(available.top(), topLeft.y(), available.bottom() - size.height() + 1));
    return QRect(topLeft, size);
}

QRect WindowGeometry::firstPlace(const QSize &designed, const QRect &available, const QSize &minimum)
{
    // With nothing to scale by, the designed size is returned at the origin unchanged.
    if (available.isEmpty() || designed.isEmpty())
        return QRect(QPoint(0, 0), designed);
    // One factor for both sides: a portrait screen gets a smaller window of
    // the same shape, not a squashed one.
    const double scale
        = std::min({1.0, available.width() * 0.9 / designed.width(), available.height() * 0.9 / designed.height()});
    // The tiny epsilon keeps a product such as 971.9999999 from flooring to 971. Example: designed
    // 1280×800 on a 1080×1860 area gives scale 972/1280 = 0.759375, so 972×607 at offset 54,626.
    const auto side = [scale](int designedSide) { return int(std::floor(designedSide * scale + 1e-6)); };
    const QSize size = QSize(side(designed.width()), side(designed.height())).expandedTo(minimum);
    const QPoint offset(
        std::max(0, (available.width() - size.width()) / 2), std::max(0, (available.height() - size.height()) / 2));
    return QRect(available.topLeft() + offset, size);
}

void WindowGeometry::placeFirstTime(QWindow *window)
{
    // Only the main window's key is checked; a saved place there means restore() has already
    // placed it.
    if (!window || hasSaved(QStringLiteral("window")))
        return;
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen)
        window->setGeometry(firstPlace(window->size(), screen->availableGeometry(), window->minimumSize()));
}

void WindowGeometry::restore()
{
    const QString path = file();
    if (path.isEmpty())
        return;
    // A missing key yields an invalid variant, whose toRect() is a null rectangle and so not
    // valid.
    const QRect saved = QSettings(path, QSettings::IniFormat).value(geometryKey(m_key)).toRect();
    if (!saved.isValid())
        return; // a first start: placeFirstTime() decides

    // The screen holding the saved centre is preferred; failing that, the window's own screen or
    // the primary one.
    QScreen *screen = QGuiApplication::screenAt(saved.center());
    if (!screen)
        screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    // With no screen at all the saved rectangle is used as it was.
    m_window->setGeometry(screen ? fitted(saved, screen->availableGeometry()) : saved);
}

void WindowGeometry::save() const
{
    const QString path = file();
    // Only a plain window's place: not a maximised, full-screen or minimised
    // one's. Its state, unlike its visibility, still tells once it is hidden,
    // at close, when the last change is saved.
    if (!m_window || path.isEmpty()
        || (m_window->windowStates() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    QSettings settings(path, QSettings::IniFormat);
    // QSettings writes the value out when this local object is destroyed at the end of the call.
    settings.setValue(geometryKey(m_key), m_window->geometry());
}
