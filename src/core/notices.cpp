/*
 * Drives the app's passing notices: a counted loading overlay, one toast ended by a timer, and a
 * queue of snacks shown one at a time. A snack moves from Idle to Showing to Leaving and then to
 * the next one or back to Idle, one single-shot timer deciding each step; holding a shown snack
 * pauses its time.
 */
#include "notices.h"

#include <algorithm>

#include "services/http/http_client.h"

#include "logging/logging.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QPointer>

Notices::Notices(QObject *parent)
    : QObject(parent)
{
    m_toastTimer.setSingleShot(true);
    connect(&m_toastTimer, &QTimer::timeout, this, &Notices::toastChanged);
    m_snackTimer.setSingleShot(true);
    m_snackTimer.setTimerType(Qt::PreciseTimer);
    // One timer serves two phases: when it ends during Showing the slide-out starts, and when it
    // ends during Leaving the next snack is shown or the queue goes idle.
    connect(&m_snackTimer, &QTimer::timeout, this, [this] {
        if (m_phase == Phase::Showing)
            startLeaving();
        else
            showNextSnack();
    });
}

void Notices::showLoading()
{
    ++m_loadingCount;
    emit loadingChanged();
}

void Notices::closeLoadings()
{
    // The round advances even when nothing is open, so overlays shown before it are never counted
    // down again.
    ++m_loadingRound;
    if (m_loadingCount == 0)
        return;
    m_loadingCount = 0;
    emit loadingChanged();
}

void Notices::closeLoading(int round)
{
    // A close from an older round, or with nothing open, does nothing, so the count never drops
    // below zero.
    if (round != m_loadingRound || m_loadingCount == 0)
        return;
    --m_loadingCount;
    emit loadingChanged();
}

void Notices::cancelLoading()
{
    HttpClient::cancelAll();
    closeLoadings();
}

void Notices::showToast(const QString &text, const QColor &background)
{
    m_toastText = text;
    // An invalid colour falls back to black at 54% opacity.
    m_toastColor = background.isValid() ? background : QColor(0, 0, 0, qRound(0.54 * 255));
    m_toastTimer.start(toastMs);
    emit toastChanged();
}

void Notices::showSnack(SnackKind kind, const QString &message)
{
    m_waiting.push_back(Snack {kind, message});
    // While a snack is showing or leaving the new one waits; the signal still tells the view that
    // the queue grew.
    if (m_phase == Phase::Idle)
        showNextSnack();
    else
        emit snackChanged();
}

bool Notices::closeSnack()
{
    // Only a showing snack can be closed; a leaving one is already going, and false lets back()
    // navigate.
    if (m_phase != Phase::Showing)
        return false;
    startLeaving();
    return true;
}

QString Notices::snackTitle() const
{
    return m_current.kind == SnackKind::Error ? QCoreApplication::translate("Ui", "Error")
                                              : QCoreApplication::translate("Ui", "Success");
}

void Notices::showNextSnack()
{
    if (m_waiting.empty()) {
        m_phase = Phase::Idle;
        emit snackChanged();
        return;
    }
    m_current = m_waiting.front();
    m_waiting.pop_front();
    m_phase = Phase::Showing;
    m_snackTimer.start(snackShowMs(m_current.kind, m_current.message));
    emit snackChanged();
}

int Notices::snackShowMs(SnackKind kind, const QString &message)
{
    constexpr int msPerCharacter = 60;
    constexpr int longest = 10000;
    // A 50-character error needs 3000 ms of reading, which is then clamped between errorSnackMs
    // and 10000; 200 characters give 12000, cut to 10000.
    const int least = kind == SnackKind::Error ? errorSnackMs : successSnackMs;
    const qint64 reading = qint64(message.size()) * msPerCharacter;
    return int(std::clamp<qint64>(reading, least, longest));
}

void Notices::holdSnack(bool held)
{
    if (m_held != held) {
        m_held = held;
        emit snackChanged();
    }
    if (m_phase != Phase::Showing)
        return;
    // The time left is saved on hold and resumed on release, but never with less than afterHoldMs.
    if (held && m_snackTimer.isActive()) {
        m_leftWhenHeld = m_snackTimer.remainingTime();
        m_snackTimer.stop();
    } else if (!held && !m_snackTimer.isActive()) {
        m_snackTimer.start(std::max(m_leftWhenHeld, afterHoldMs));
    }
}

void Notices::startLeaving()
{
    // The next notice is held only once the pointer is moved onto it.
    m_held = false;
    m_phase = Phase::Leaving;
    m_snackTimer.start(snackSlideMs);
    emit snackChanged();
}
