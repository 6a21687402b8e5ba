#include "controller.h"

#include "connectivity.h"
#include "core/snacks.h"
#include "logging/logging.h"
#include "navigator.h"
#include "notices.h"
#include "services/session/offline_copy.h"
#include "settings/app_config.h"

ControllerServices ControllerServices::appWide()
{
    return {Navigator::instance(), Notices::instance(), &AppConfig::current()};
}

void Controller::loadKept(QString key, LoadRequest<HttpResponse> request, OnAnswer onAnswer)
{
    if (m_asking)
        return; // one request at a time; its answer is shown
    m_loadAgain = [this, key, request, onAnswer] { loadKept(key, request, onAnswer); };
    watchConnectivity();
    // A try of its own (the connection is back) leaves a failure on screen
    // until an answer replaces it, so the retry button does not flicker away.
    const bool quiet = m_retrying && !m_failure.isEmpty();
    if (!quiet)
        m_failure.clear();
    OfflineCopy *copy = OfflineCopy::instance();
    if (m_shownBody.isEmpty() && copy) {
        if (const auto kept = copy->answer(key)) {
            const HttpResponse answer = kept->response();
            if (answer.json && onAnswer(answer) && m_failure.isEmpty()) {
                m_shownBody = kept->body;
                m_shownAt = kept->savedAt;
            } else {
                // A kept answer this client no longer reads is not shown again.
                m_failure.clear();
                copy->forgetAnswer(key);
            }
        }
    }
    // With a copy on screen the service is asked quietly behind it.
    m_asking = true;
    updateLoading(m_shownBody.isEmpty() && !quiet);
    request(this, [this, key, onAnswer](Loaded<HttpResponse> loaded) { answered(key, std::move(loaded), onAnswer); });
}

void Controller::logFailure(const LoadFailure &failure) const
{
    const QString reason = failure.reason.isEmpty() ? failure.text : failure.reason;
    // Tries while the service stays out of reach say nothing new.
    if (failure.unreachable && m_waitsForNetwork)
        qCInfo(lcScreen).noquote() << metaObject()->className() << "could not load again:" << reason;
    else
        qCWarning(lcScreen).noquote() << metaObject()->className() << "could not load:" << reason;
}

void Controller::answered(const QString &key, Loaded<HttpResponse> loaded, const OnAnswer &onAnswer)
{
    Connectivity *connectivity = Connectivity::instance();
    m_asking = false;
    if (auto *failure = std::get_if<LoadFailure>(&loaded)) {
        logFailure(*failure);
        m_waitsForNetwork = failure->unreachable;
        if (m_shownBody.isEmpty()) {
            m_failure = failure->text;
        } else if (failure->unreachable) {
            if (connectivity)
                connectivity->standIn(this, m_shownAt, failure->serviceDown);
        } else {
            // The service answered, only not usably: the copy stays, without
            // the offline banner, and the user learns why it was not renewed.
            if (connectivity)
                connectivity->standDown(this);
            Snacks::error(failure->text);
        }
        if (failure->unreachable && connectivity)
            connectivity->unreachable();
        return updateLoading(false);
    }
    m_waitsForNetwork = false;
    m_failure.clear();
    const HttpResponse &answer = std::get<HttpResponse>(loaded);
    // The same bytes as on screen: nothing to redraw, the copy is only dated again.
    const bool usable = answer.body == m_shownBody || (onAnswer(answer) && m_failure.isEmpty());
    if (usable && answer.status == 200) {
        m_shownBody = answer.body;
        m_shownAt = QDateTime::currentDateTime();
        if (OfflineCopy *copy = OfflineCopy::instance())
            copy->keepAnswer(key, answer.body);
    }
    if (connectivity) {
        connectivity->standDown(this);
        connectivity->reachable();
    }
    updateLoading(false);
}

void Controller::watchConnectivity()
{
    Connectivity *connectivity = Connectivity::instance();
    if (!connectivity || m_watchesConnectivity)
        return;
    m_watchesConnectivity = true;
    // A copy: the load puts a new one in place while it runs.
    connect(connectivity, &Connectivity::retryNow, this, [this] {
        if (const auto again = m_loadAgain; m_waitsForNetwork && again) {
            m_retrying = true;
            again();
            m_retrying = false;
        }
    });
    connect(connectivity, &Connectivity::refreshRequested, this, [this] {
        if (const auto again = m_loadAgain)
            again();
    });
}
