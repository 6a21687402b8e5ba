/*
 * Tracks which objects show a kept copy instead of a fresh answer, with each copy's time, and
 * builds the banner text from the oldest one. When the service is out of reach it schedules a
 * single-shot retry with growing delays. The retry is cut short when the network reports being
 * online or a controller reports an answer. refresh and reset clear the backoff.
 */
#include "connectivity.h"

#include "logging/logging.h"

#include <QNetworkInformation>

#include <algorithm>

Connectivity::Connectivity(QObject *parent)
    : QObject(parent)
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &Connectivity::retryNow);
}

void Connectivity::standIn(QObject *who, const QDateTime &keptAt, bool serviceDown)
{
    m_serviceDown = serviceDown;
    if (!m_standingIn.contains(who))
        connect(who, &QObject::destroyed, this, [this](QObject *gone) {
            if (m_standingIn.remove(gone))
                emit changed();
        });
    m_standingIn.insert(who, keptAt);
    emit changed();
}

void Connectivity::standDown(QObject *who)
{
    if (!m_standingIn.remove(who))
        return;
    disconnect(who, &QObject::destroyed, this, nullptr);
    emit changed();
}

int Connectivity::retryDelayMs(int attempt)
{
    // 3 s, 6 s, 12 s ... at most a minute apart.
    return int(std::min<qint64>(3000LL << std::min(attempt, 5), 60 * 1000));
}

void Connectivity::unreachable()
{
    watchNetwork();
    // While a try is pending, further failures neither count as attempts nor restart the timer, so
    // screens failing together advance the backoff once.
    if (m_retry.isActive())
        return;
    const int delay = retryDelayMs(m_attempt++);
    qCInfo(lcApp).noquote() << "the service cannot be reached: next try in" << delay / 1000 << "s";
    m_retry.start(delay);
}

void Connectivity::reachable()
{
    // Only a recovery after waiting emits the signals; an answer during normal running just keeps
    // the count at zero.
    const bool wasWaiting = m_retry.isActive() || m_attempt > 0;
    m_attempt = 0;
    if (!wasWaiting)
        return;
    // One answer is enough to try the others now, rather than at the next tick.
    m_retry.stop();
    emit serviceBack();
    emit retryNow();
}

void Connectivity::refresh()
{
    qCInfo(lcApp) << "refresh asked for";
    m_attempt = 0;
    m_retry.stop();
    emit refreshRequested();
}

void Connectivity::reset()
{
    m_attempt = 0;
    m_retry.stop();
    for (QObject *who : m_standingIn.keys())
        disconnect(who, &QObject::destroyed, this, nullptr);
    m_standingIn.clear();
    emit changed();
}

void Connectivity::watchNetwork()
{
    // Only once something waits for the network, so that a start with the
    // service at hand loads no network-information backend.
    if (m_watching)
        return;
    // Set before loading, so a platform without a backend is not asked again.
    m_watching = true;
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return; // no backend: the spaced-out tries cover it
    connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
        [this](QNetworkInformation::Reachability reachability) {
            if (reachability != QNetworkInformation::Reachability::Online || !m_retry.isActive())
                return;
            m_retry.stop();
            emit retryNow();
        });
}

QString Connectivity::offlineNotice() const
{
    if (m_standingIn.isEmpty())
        return {};
    // The oldest copy on screen is the one the user must know about.
    const QDateTime oldest = *std::min_element(m_standingIn.cbegin(), m_standingIn.cend());
    return noticeFor(oldest, QDateTime::currentDateTime(), m_serviceDown);
}

QString Connectivity::noticeFor(const QDateTime &keptAt, const QDateTime &now, bool serviceDown)
{
    const QDateTime local = keptAt.toLocalTime();
    const QString time = local.toString(QStringLiteral("HH:mm"));
    // Days between local calendar dates: kept at 23:50 and now 00:10 the next day gives 1, the
    // previous-day wording; zero or negative gives the same-day wording.
    const qint64 days = local.date().daysTo(now.toLocalTime().date());
    QString when;
    if (days <= 0)
        when = QStringLiteral("اليوم الساعة %1").arg(time);
    else if (days == 1)
        when = QStringLiteral("أمس الساعة %1").arg(time);
    else
        when = QStringLiteral("%1 الساعة %2").arg(local.toString(QStringLiteral("d/M/yyyy")), time);
    if (serviceDown)
        return QStringLiteral("الخدمة غير متاحة حاليا — آخر تحديث %1").arg(when);
    return QStringLiteral("أنت غير متصل — آخر تحديث %1").arg(when);
}
