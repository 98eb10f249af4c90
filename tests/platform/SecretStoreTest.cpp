// Stored secrets: remembered ones reach the system keyring when one answers; otherwise they live in
// memory for the session only. Run by scripts/test.sh under a session bus with an unlocked keyring; run
// without a bus the jobs fail at once and the memory path is checked instead.
#include "platform/SecretStore.h"
#include "support/TestEnv.h"

#include <QSignalSpy>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

bool WaitFor(QSignalSpy& spy)
{
    return !spy.isEmpty() || spy.wait(20000);
}

TEST(SecretStore, RememberedSecretGoesToKeyringOrStaysInMemory)
{
    const QString scope = QUuid::createUuid().toString();
    const AnsiString secret("s3cr\xE9t pass");
    TSecretStore first(scope);
    QSignalSpy stored(&first, &TSecretStore::Stored);
    first.Store(TSecretStore::AccountPassword, secret, true);
    // Known to the session at once, before the keyring answers.
    EXPECT_EQ(first.Value(TSecretStore::AccountPassword), secret);
    ASSERT_TRUE(WaitFor(stored));
    const bool keyring = stored.first().at(1).toBool();
    RecordProperty("keyring", keyring ? "yes" : "no");
    if (RunningUnderCI()) {
        ASSERT_TRUE(keyring) << "CI runs the tests with an unlocked keyring: the keyring path must be taken";
    } else if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        EXPECT_FALSE(keyring) << "without a session bus no keyring can answer";
    }

    // A later start reads it back only from a keyring.
    TSecretStore second(scope);
    QSignalSpy loaded(&second, &TSecretStore::Loaded);
    second.Load(TSecretStore::AccountPassword);
    ASSERT_TRUE(WaitFor(loaded));
    EXPECT_EQ(loaded.first().at(1).toBool(), keyring);
    EXPECT_EQ(second.Value(TSecretStore::AccountPassword), keyring ? secret : AnsiString());

    // Forgetting removes it everywhere.
    stored.clear();
    first.Remove(TSecretStore::AccountPassword);
    EXPECT_FALSE(first.Has(TSecretStore::AccountPassword));
    ASSERT_TRUE(WaitFor(stored));
    TSecretStore third(scope);
    QSignalSpy loadedAgain(&third, &TSecretStore::Loaded);
    third.Load(TSecretStore::AccountPassword);
    ASSERT_TRUE(WaitFor(loadedAgain));
    EXPECT_FALSE(loadedAgain.first().at(1).toBool());
    EXPECT_TRUE(third.Value(TSecretStore::AccountPassword).isEmpty());
}

TEST(SecretStore, SessionOnlySecretNeverReachesTheKeyring)
{
    const QString scope = QUuid::createUuid().toString();
    TSecretStore first(scope);
    QSignalSpy stored(&first, &TSecretStore::Stored);
    first.Store(TSecretStore::ProxyPassword, "proxy-secret", false);
    EXPECT_EQ(first.Value(TSecretStore::ProxyPassword), "proxy-secret");
    ASSERT_TRUE(WaitFor(stored));
    TSecretStore second(scope);
    QSignalSpy loaded(&second, &TSecretStore::Loaded);
    second.Load(TSecretStore::ProxyPassword);
    ASSERT_TRUE(WaitFor(loaded));
    EXPECT_FALSE(loaded.first().at(1).toBool());
    EXPECT_FALSE(second.Has(TSecretStore::ProxyPassword));
}

TEST(SecretStore, HeldJobsWaitForReleaseAndRunInTheirOrder)
{
    const QString scope = QUuid::createUuid().toString();
    TSecretStore store(scope);
    QSignalSpy stored(&store, &TSecretStore::Stored);
    QSignalSpy loaded(&store, &TSecretStore::Loaded);
    store.Hold();
    store.Store(TSecretStore::AccountPassword, "held-secret", true);
    store.Load(TSecretStore::AccountPassword);
    // The memory side is at once; the keyring is not reached while held.
    EXPECT_EQ(store.Value(TSecretStore::AccountPassword), "held-secret");
    EXPECT_TRUE(store.Loading(TSecretStore::AccountPassword));
    EXPECT_FALSE(stored.wait(300));
    EXPECT_TRUE(loaded.isEmpty());

    store.Release();
    EXPECT_FALSE(store.Held());
    ASSERT_TRUE(WaitFor(loaded));
    // The write went first: the read after it finds the secret whenever a keyring took the write.
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(loaded.first().at(1).toBool(), stored.first().at(1).toBool());
    EXPECT_FALSE(store.Loading(TSecretStore::AccountPassword));
    EXPECT_EQ(store.Value(TSecretStore::AccountPassword), "held-secret");
    store.Remove(TSecretStore::AccountPassword);
    stored.clear();
    ASSERT_TRUE(WaitFor(stored));
}

} // namespace
