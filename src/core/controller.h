#pragma once

#include "services/http/http_client.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <variant>

class Navigator;
class Notices;
struct AppConfig;

// The app-wide parts a controller works with, handed to it when it is made,
// so that an answer arriving later reaches the ones it was made with.
struct ControllerServices
{
    Navigator *navigator = nullptr;
    Notices *notices = nullptr;
    const AppConfig *config = nullptr;

    // The running application's parts (as the registry hands them).
    static ControllerServices appWide();
};

// A load that brought no usable answer: the text that tells the user why, and
// whether the service could not be reached at all (a kept copy may stand in).
struct LoadFailure
{
    QString text;
    bool unreachable = false;
    QString reason; // for the log: what went wrong, never personal data
    // Unreachable because the service is down behind a front end that answers
    // (or that closed the connection without a word), not for want of a connection.
    bool serviceDown = false;
};

// What one load brings: the record, or why not.
template<class Record> using Loaded = std::variant<Record, LoadFailure>;

// One request that answers with a Loaded<Record>; context ends the wait when it goes.
template<class Record>
using LoadRequest = std::function<void(QObject *context, std::function<void(Loaded<Record>)> answered)>;

// Base of every screen controller. A controller announces a change through
// changed(); every screen bound to it then redraws.
class Controller : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Controllers come from the registry")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QString failure READ failure NOTIFY changed)
public:
    explicit Controller(QObject *parent = nullptr, const ControllerServices &services = ControllerServices::appWide())
        : QObject(parent)
        , m_services(services)
    { }

    // Run once by the registry right after it makes or first registers the controller.
    virtual void onInit() { }
    // Run once by the registry when it removes the controller.
    virtual void onClose() { }

    bool isLoading() const { return m_isLoading; }
    void updateLoading(bool value)
    {
        m_isLoading = value;
        emit changed();
    }

    // Why the last load brought no usable answer; empty otherwise.
    QString failure() const { return m_failure; }

signals:
    void changed();

protected:
    void setFailure(const QString &text) { m_failure = text; }

    Navigator &navigator() const { return *m_services.navigator; }
    Notices &notices() const { return *m_services.notices; }
    const AppConfig &config() const { return *m_services.config; }

    // One load: the failure is cleared and loading shown; on the answer either
    // the failure text is kept or onRecord gets the record (and may set a
    // failure of its own); loading ends last.
    template<class Record, class OnRecord> void load(const LoadRequest<Record> &request, OnRecord onRecord)
    {
        m_failure.clear();
        updateLoading(true);
        request(this, [this, onRecord = std::move(onRecord)](Loaded<Record> loaded) mutable {
            if (auto *failure = std::get_if<LoadFailure>(&loaded)) {
                m_failure = failure->text;
                logFailure(*failure);
            } else
                onRecord(std::move(std::get<Record>(loaded)));
            updateLoading(false);
        });
    }

    // A load whose last good answer is kept in the offline copy under key.
    // The kept answer, if any, is shown at once and the service asked behind
    // it; when the service cannot be reached the copy stays on screen (the
    // window says since when) and the load runs again once the connection is
    // back. onAnswer reads an answer onto the screen and says whether it
    // could use it; only usable answers are kept. F5 runs the load again.
    using OnAnswer = std::function<bool(const HttpResponse &answer)>;
    void loadKept(QString key, LoadRequest<HttpResponse> request, OnAnswer onAnswer);

private:
    void logFailure(const LoadFailure &failure) const;
    void answered(const QString &key, Loaded<HttpResponse> loaded, const OnAnswer &onAnswer);
    void watchConnectivity();

    ControllerServices m_services;
    bool m_isLoading = false;
    QString m_failure;
    // What the kept load shows: its answer's bytes and when they came.
    QByteArray m_shownBody;
    QDateTime m_shownAt;
    bool m_asking = false; // a kept load's request is on its way
    bool m_waitsForNetwork = false; // the last one found no service; it runs again when the connection returns
    bool m_retrying = false; // the load runs again by itself, not at the user's word
    bool m_watchesConnectivity = false;
    std::function<void()> m_loadAgain;
};
