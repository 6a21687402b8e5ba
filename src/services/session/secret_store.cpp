/*
 * Wraps QtKeychain read, write and delete jobs for one service name, each reporting asynchronously
 * through a callback as Ok, NotFound or Unavailable. Jobs are parented to the store and delete
 * themselves once finished. Because connections use the store as context, a callback is not run
 * once the store has been destroyed.
 */
#include "secret_store.h"

#include "logging/logging.h"

#include <qt6keychain/keychain.h>

namespace {

SecretStore::Outcome outcomeOf(QKeychain::Job *job)
{
    switch (job->error()) {
    case QKeychain::NoError:
        return SecretStore::Outcome::Ok;
    case QKeychain::EntryNotFound:
        return SecretStore::Outcome::NotFound;
    // Every error other than a missing entry is logged and reported as Unavailable.
    default:
        qCWarning(lcStore).noquote() << "keychain:" << job->errorString();
        return SecretStore::Outcome::Unavailable;
    }
}

} // namespace

SecretStore::SecretStore(QString service, QObject *parent)
    : QObject(parent)
    , m_service(std::move(service))
{ }

void SecretStore::read(const QString &key, ReadDone done)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service, this);
    job->setKey(key);
    job->setAutoDelete(true);
    connect(job, &QKeychain::Job::finished, this, [job, done = std::move(done)] {
        const Outcome outcome = outcomeOf(job);
        // The secret is passed only on Ok; NotFound and Unavailable give nullopt.
        done(outcome, outcome == Outcome::Ok ? std::optional<QString>(job->textData()) : std::nullopt);
    });
    job->start();
}

void SecretStore::write(const QString &key, const QString &value, WriteDone done)
{
    auto *job = new QKeychain::WritePasswordJob(m_service, this);
    job->setKey(key);
    job->setTextData(value);
    job->setAutoDelete(true);
    connect(job, &QKeychain::Job::finished, this, [job, done = std::move(done)] { done(outcomeOf(job)); });
    job->start();
}

void SecretStore::remove(const QString &key, WriteDone done)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service, this);
    job->setKey(key);
    job->setAutoDelete(true);
    connect(job, &QKeychain::Job::finished, this, [job, done = std::move(done)] {
        const Outcome outcome = outcomeOf(job);
        // Deleting an entry that does not exist counts as success, so a repeated remove still
        // reports Ok.
        done(outcome == Outcome::NotFound ? Outcome::Ok : outcome);
    });
    job->start();
}
