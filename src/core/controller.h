#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <variant>

// What one load brings: the record, or the text that tells the user why not.
template<class Record> using Loaded = std::variant<Record, QString>;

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
    using QObject::QObject;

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

    // One load: the failure is cleared and loading shown; on the answer either
    // the failure text is kept or onRecord gets the record (and may set a
    // failure of its own); loading ends last.
    template<class Record, class OnRecord> void load(const LoadRequest<Record> &request, OnRecord onRecord)
    {
        m_failure.clear();
        updateLoading(true);
        request(this, [this, onRecord = std::move(onRecord)](Loaded<Record> loaded) mutable {
            if (auto *text = std::get_if<QString>(&loaded))
                m_failure = *text;
            else
                onRecord(std::move(std::get<Record>(loaded)));
            updateLoading(false);
        });
    }

private:
    bool m_isLoading = false;
    QString m_failure;
};
