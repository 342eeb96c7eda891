/*
 * Each call builds its own QSettings object on StoreFile, so every write is synced before the call
 * returns. OpenKey turns the backslash path into a '/' group, checks that some key lies under it,
 * creates it with a marker when asked, and hands out a heap KeyHandle. QueryValue and SetValue
 * read and write under that group, and CloseKey deletes the handle.
 */
#include "os/registry.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <memory>

// Keeps the access the key was opened with, so SetValue can refuse writes through a read handle.
struct Os::Registry::KeyHandle
{
    QString group;   // the key path with '/' separators
    Access access;
};

namespace Os::Registry {

namespace {

QString GroupOf(const char *subKey)
{
    // A null subKey becomes the empty group; "Software\App" becomes "Software/App".
    QString group = QString::fromUtf8(subKey ? subKey : "");
    group.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return group;
}

// A settings object only for reading never writes the file back: QSettings writes only
// what was changed.
std::unique_ptr<QSettings> Store()
{
    return std::make_unique<QSettings>(StoreFile(), QSettings::IniFormat);
}

// A key exists while it holds a value (or the marker of an empty key).
bool KeyExists(QSettings &store, const QString &group)
{
    // The trailing '/' keeps group "A" from matching a key such as "AB/x".
    const QString prefix = group + QLatin1Char('/');
    const QStringList keys = store.allKeys();
    return std::any_of(keys.begin(), keys.end(), [&](const QString &k) { return k.startsWith(prefix); });
}

} // namespace

QString StoreFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1String("/velmora/registry.ini");
}

long OpenKey(Root, const char *subKey, Access access, bool create, Key *key)
{
    if (!key)
        return EINVAL;
    *key = nullptr;
    const QString group = GroupOf(subKey);
    // Without the file a read, or an open without create, fails here before any settings object is
    // made.
    if (!QFileInfo::exists(StoreFile())) {
        if (access == Access::Read || !create)
            return ENOENT;
    }
    auto store = Store();
    if (!KeyExists(*store, group)) {
        if (access == Access::Read || !create)
            return ENOENT;
        QDir().mkpath(QFileInfo(StoreFile()).absolutePath());
        // The marker gives the new key an entry, so KeyExists finds it before it holds any value.
        store->setValue(group + QLatin1String("/.key"), true);   // marks an empty key
        store->sync();
        // A failed sync leaves *key null.
        if (store->status() != QSettings::NoError)
            return EACCES;
    }
    *key = new KeyHandle{group, access};
    return 0;
}

long QueryValue(Key key, const char *name, std::uint32_t *value)
{
    if (!key || !name || !value)
        return EINVAL;
    const QVariant stored = Store()->value(key->group + QLatin1Char('/') + QString::fromUtf8(name));
    if (!stored.isValid())
        return ENOENT;
    bool ok = false;
    // Base 0 reads both "16" and "0x10"; "4294967296" parses but exceeds 32 bits and gives EINVAL.
    const qulonglong number = stored.toString().toULongLong(&ok, 0);
    if (!ok || number > 0xFFFFFFFFull)
        return EINVAL;
    *value = static_cast<std::uint32_t>(number);
    return 0;
}

long SetValue(Key key, const char *name, std::uint32_t value)
{
    if (!key || !name)
        return EINVAL;
    if (key->access != Access::ReadWrite)
        return EACCES;
    auto store = Store();
    store->setValue(key->group + QLatin1Char('/') + QString::fromUtf8(name), value);
    store->sync();
    // A failed write reports EACCES, as at key creation.
    return store->status() == QSettings::NoError ? 0 : EACCES;
}

long CloseKey(Key key)
{
    // Deleting null does nothing, so closing a failed open is harmless.
    delete key;
    return 0;
}

} // namespace Os::Registry
