#include "controller.h"

#include "connectivity.h"
#include "core/snacks.h"
#include "services/session/offline_copy.h"
#include "utils/json_reader.h"

void Controller::loadKept(QString key, LoadRequest<HttpResponse> request, OnAnswer onAnswer)
{
    m_failure.clear();
    m_loadAgain = [this, key, request, onAnswer] {
        if (!m_asking)
            loadKept(key, request, onAnswer);
    };
    watchConnectivity();
    OfflineCopy *copy = OfflineCopy::instance();
    if (m_shownBody.isEmpty() && copy) {
        if (const auto kept = copy->answer(key)) {
            HttpResponse answer;
            answer.status = 200;
            answer.body = kept->body;
            answer.json = JsonDocument::parse(kept->body);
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
    updateLoading(m_shownBody.isEmpty());
    request(this, [this, key, onAnswer](Loaded<HttpResponse> loaded) { answered(key, std::move(loaded), onAnswer); });
}

void Controller::answered(const QString &key, Loaded<HttpResponse> loaded, const OnAnswer &onAnswer)
{
    Connectivity *connectivity = Connectivity::instance();
    m_asking = false;
    m_waitsForNetwork = false;
    if (auto *failure = std::get_if<LoadFailure>(&loaded)) {
        if (failure->unreachable) {
            m_waitsForNetwork = true;
            if (connectivity)
                connectivity->unreachable();
        }
        if (m_shownBody.isEmpty())
            m_failure = failure->text;
        else if (failure->unreachable && connectivity)
            connectivity->standIn(this, m_shownAt);
        else
            Snacks::error(failure->text); // the copy stays; the user learns why it was not renewed
        return updateLoading(false);
    }
    if (connectivity) {
        connectivity->reachable();
        connectivity->standIn(this, {});
    }
    const HttpResponse &answer = std::get<HttpResponse>(loaded);
    // The same bytes as on screen: nothing to redraw, the copy is only dated again.
    const bool usable = answer.body == m_shownBody || (onAnswer(answer) && m_failure.isEmpty());
    if (usable && answer.status == 200) {
        m_shownBody = answer.body;
        m_shownAt = QDateTime::currentDateTime();
        if (OfflineCopy *copy = OfflineCopy::instance())
            copy->keepAnswer(key, answer.body);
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
        if (const auto again = m_loadAgain; m_waitsForNetwork && again)
            again();
    });
    connect(connectivity, &Connectivity::refreshRequested, this, [this] {
        if (const auto again = m_loadAgain)
            again();
    });
}
