#pragma once
// TSecretStore: the passwords the terminal keeps, never in a file. Each secret lives in memory for the
// running session (automatic reconnection reads it there); a remembered one is also written to the
// system keyring through QtKeychain and read back from it at the next start. Keyring jobs run
// asynchronously: nothing here waits for one. Without a keyring (no session bus, no Secret Service, or
// built without QtKeychain) every job fails at once and the secrets stay in memory only.
#include "platform/Types.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <vector>

class TSecretStore : public QObject
{
    Q_OBJECT

public:
    // Names of the secrets.
    static inline const QString AccountPassword = QStringLiteral("User/KeyID");
    static inline const QString ProxyPassword = QStringLiteral("Settings/ProxyPassw");

    // `scope` keeps the secrets of one home folder apart from another's in the shared keyring.
    explicit TSecretStore(const QString& scope, QObject* parent = nullptr);

    // The secret as this session knows it; empty when unknown.
    AnsiString Value(const QString& name) const { return FMemory.value(name); }
    bool Has(const QString& name) const { return FMemory.contains(name); }
    // Kept in memory at once; `remember` also writes it to the keyring, otherwise any keyring copy is
    // removed (the secret is for this session only).
    void Store(const QString& name, const AnsiString& value, bool remember);
    // Forgotten in memory and in the keyring.
    void Remove(const QString& name);
    // Reads a remembered secret from the keyring into memory; Loaded follows.
    void Load(const QString& name);
    bool Loading(const QString& name) const { return FLoading.contains(name); }

    // Keyring jobs asked for while held wait until Release, in their order; the memory side of every call
    // happens at once. Reaching the keyring loads a library and wakes the session bus: the terminal's
    // first frame does not wait for that.
    void Hold();
    void Release();
    bool Held() const { return FHeld; }

    // Whether the last keyring job was answered by a keyring.
    bool KeyringAnswered() const { return FKeyringAnswered; }
    static bool BuiltWithKeyring();

signals:
    // A write or removal ended; ok when the keyring took it.
    void Stored(const QString& name, bool ok);
    // A keyring read ended; found when the keyring held the secret (now in memory).
    void Loaded(const QString& name, bool found);

private:
    QString KeyringKey(const QString& name) const { return FScope + QLatin1Char('|') + name; }
    void Forget(const QString& name);
    void Run(std::function<void()> job);

    QString FScope;
    QHash<QString, AnsiString> FMemory;
    QSet<QString> FLoading;
    bool FKeyringAnswered = false;
    bool FHeld = false;
    std::vector<std::function<void()>> FWaiting;
};

// The terminal's store, created with the main window.
extern TSecretStore* SecretStore;
