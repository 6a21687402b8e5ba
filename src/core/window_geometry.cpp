#include "window_geometry.h"

#include "utils/app_config.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

WindowGeometry::~WindowGeometry()
{
    if (m_saveLater.isActive())
        save();
}

void WindowGeometry::setWindow(QQuickWindow *window)
{
    if (m_window == window)
        return;
    if (m_window)
        m_window->disconnect(this);
    m_window = window;
    emit windowChanged();
    if (!m_window)
        return;
    restore();
    // Saved a moment after the user stops moving or resizing, and at close.
    m_saveLater.setSingleShot(true);
    m_saveLater.setInterval(500);
    connect(&m_saveLater, &QTimer::timeout, this, &WindowGeometry::save, Qt::UniqueConnection);
    const auto later = [this] { m_saveLater.start(); };
    connect(m_window, &QWindow::xChanged, this, later);
    connect(m_window, &QWindow::yChanged, this, later);
    connect(m_window, &QWindow::widthChanged, this, later);
    connect(m_window, &QWindow::heightChanged, this, later);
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
    if (available.isEmpty())
        return wanted;
    QSize size = wanted.size().boundedTo(available.size());
    QPoint topLeft = wanted.topLeft();
    if (!available.intersects(QRect(topLeft, size)))
        topLeft = available.topLeft()
            + QPoint((available.width() - size.width()) / 2, (available.height() - size.height()) / 2);
    topLeft.setX(qBound(available.left(), topLeft.x(), available.right() - size.width() + 1));
    topLeft.setY(qBound(available.top(), topLeft.y(), available.bottom() - size.height() + 1));
    return QRect(topLeft, size);
}

QRect WindowGeometry::firstPlace(const QSize &designed, const QRect &available)
{
    if (available.isEmpty())
        return QRect(QPoint(0, 0), designed);
    const QSize size = designed.boundedTo(QSize(available.width() * 9 / 10, available.height() * 9 / 10));
    return QRect(
        available.topLeft() + QPoint((available.width() - size.width()) / 2, (available.height() - size.height()) / 2),
        size);
}

void WindowGeometry::placeFirstTime(QWindow *window)
{
    const QString path = file();
    if (!window
        || (!path.isEmpty() && QSettings(path, QSettings::IniFormat).contains(QStringLiteral("window/geometry"))))
        return;
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen)
        window->setGeometry(firstPlace(window->size(), screen->availableGeometry()));
}

void WindowGeometry::restore()
{
    const QString path = file();
    if (path.isEmpty())
        return;
    const QRect saved = QSettings(path, QSettings::IniFormat).value(QStringLiteral("window/geometry")).toRect();
    if (!saved.isValid())
        return; // a first start: placeFirstTime() decides

    QScreen *screen = QGuiApplication::screenAt(saved.center());
    if (!screen)
        screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    m_window->setGeometry(screen ? fitted(saved, screen->availableGeometry()) : saved);
}

void WindowGeometry::save() const
{
    const QString path = file();
    if (!m_window || path.isEmpty() || m_window->visibility() != QWindow::Windowed)
        return;
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(QStringLiteral("window/geometry"), m_window->geometry());
}
