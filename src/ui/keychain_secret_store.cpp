/*
 * Reads, writes and removes entries through one QtKeychain job per call. Each method sets up a
 * job, lets finish() wait for its end, then looks at the error before the result. The methods own
 * the job and release it on the paths that follow the wait; a failure goes through unavailable(),
 * which does so before it throws.
 */
#include "ui/keychain_secret_store.h"

#include <qt6keychain/keychain.h>

#include "core/completion_latch.h"

namespace {

// Runs a job to its end; the caller deletes it. Listens before starting, so an answer given at once
// is not missed.
QCoro::Task<> finish(QKeychain::Job* job) {
    // A job deletes itself after finishing by default; here the caller still has to read its error
    // and text.
    job->setAutoDelete(false);
    CompletionLatch done;
    QObject::connect(job, &QKeychain::Job::finished, job, [&done] { done.open(); });
    job->start();
    co_await done.wait();
}

[[noreturn]] void unavailable(QKeychain::Job* job) {
    // Copied out first, since the text belongs to a job that is about to be given up.
    const std::string reason = job->errorString().toStdString();
    job->deleteLater();
    throw SecretStoreUnavailable(reason);
}

} // namespace

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString name) {
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(name);
    co_await finish(job);
    // A missing entry is an ordinary answer, told apart from a store that failed.
    if (job->error() == QKeychain::EntryNotFound) {
        job->deleteLater();
        co_return std::nullopt;
    }
    if (job->error() != QKeychain::NoError)
        unavailable(job);
    const QString value = job->textData();
    job->deleteLater();
    co_return value;
}

QCoro::Task<> KeychainSecretStore::write(QString name, QString value) {
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(name);
    job->setTextData(value);
    co_await finish(job);
    if (job->error() != QKeychain::NoError)
        unavailable(job);
    job->deleteLater();
}

QCoro::Task<> KeychainSecretStore::remove(QString name) {
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(name);
    co_await finish(job);
    // Removing an entry that is not there counts as success, so a repeated remove does not throw.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        unavailable(job);
    job->deleteLater();
}
