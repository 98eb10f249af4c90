#include "platform/SecretStore.h"

#include <QMetaObject>

#ifdef TL_HAVE_KEYCHAIN
#include <qt6keychain/keychain.h>
#endif

TSecretStore* SecretStore = nullptr;

namespace {
const QString KeyringService = QStringLiteral("Brinvaldex 8");
// Jobs are not children of the store: the keyring answers asynchronously, and a job deleted before its
// answer arrives would be called back dead. Each deletes itself when done; its answer reaches the store
// only while the store lives.
}

TSecretStore::TSecretStore(const QString& scope, QObject* parent) : QObject(parent), FScope(scope) {}

void TSecretStore::Hold()
{
    FHeld = true;
}

void TSecretStore::Release()
{
    FHeld = false;
    // In the order they were asked for: a write followed by a read reads what was written.
    auto waiting = std::move(FWaiting);
    FWaiting.clear();
    for (auto& job : waiting)
        job();
}

void TSecretStore::Run(std::function<void()> job)
{
    if (FHeld)
        FWaiting.push_back(std::move(job));
    else
        job();
}

bool TSecretStore::BuiltWithKeyring()
{
#ifdef TL_HAVE_KEYCHAIN
    return true;
#else
    return false;
#endif
}

void TSecretStore::Store(const QString& name, const AnsiString& value, bool remember)
{
    FMemory.insert(name, value);
    if (!remember) {
        Forget(name);
        return;
    }
    Run([this, name, value] {
#ifdef TL_HAVE_KEYCHAIN
        auto* job = new QKeychain::WritePasswordJob(KeyringService);
        job->setAutoDelete(true);
        // Never the library's plain-file fallback: a keyring or nothing.
        job->setInsecureFallback(false);
        job->setKey(KeyringKey(name));
        job->setBinaryData(value);
        connect(job, &QKeychain::Job::finished, this, [this, name](QKeychain::Job* j) {
            FKeyringAnswered = j->error() == QKeychain::NoError;
            emit Stored(name, FKeyringAnswered);
        });
        job->start();
#else
        Q_UNUSED(value);
        QMetaObject::invokeMethod(this, [this, name] { emit Stored(name, false); }, Qt::QueuedConnection);
#endif
    });
}

void TSecretStore::Remove(const QString& name)
{
    FMemory.remove(name);
    Forget(name);
}

void TSecretStore::Forget(const QString& name)
{
    Run([this, name] {
#ifdef TL_HAVE_KEYCHAIN
        auto* job = new QKeychain::DeletePasswordJob(KeyringService);
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(KeyringKey(name));
        connect(job, &QKeychain::Job::finished, this, [this, name](QKeychain::Job* j) {
            // A secret that was not there is removed as well as one that was.
            FKeyringAnswered = j->error() == QKeychain::NoError || j->error() == QKeychain::EntryNotFound;
            emit Stored(name, FKeyringAnswered);
        });
        job->start();
#else
        QMetaObject::invokeMethod(this, [this, name] { emit Stored(name, false); }, Qt::QueuedConnection);
#endif
    });
}

void TSecretStore::Load(const QString& name)
{
    FLoading.insert(name);
    Run([this, name] {
#ifdef TL_HAVE_KEYCHAIN
        auto* job = new QKeychain::ReadPasswordJob(KeyringService);
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(KeyringKey(name));
        connect(job, &QKeychain::Job::finished, this, [this, name](QKeychain::Job* j) {
            FLoading.remove(name);
            const bool found = j->error() == QKeychain::NoError;
            FKeyringAnswered = found || j->error() == QKeychain::EntryNotFound;
            // A secret given during the session wins over the remembered one.
            if (found && !FMemory.contains(name))
                FMemory.insert(name, static_cast<QKeychain::ReadPasswordJob*>(j)->binaryData());
            emit Loaded(name, found);
        });
        job->start();
#else
        QMetaObject::invokeMethod(this, [this, name] { FLoading.remove(name); emit Loaded(name, false); },
                                  Qt::QueuedConnection);
#endif
    });
}
