#pragma once

#include "filemodel/filefacade.h"
#include "support/testrecord.h"

#include <QMap>

#include <algorithm>

// A facade whose deliveries the test emits itself, in a fixed order. It keeps the current
// record of every path it delivered, so deliveries name parents by the records the model
// took. Paths: "/r" is the root; "/r/a/b" a grandchild.
class ScriptedFacade : public VelmoraQT::FileFacade
{
    Q_OBJECT
public:
    struct Request
    {
        QString parent;
        QStringList ancestors;
        QString target;
        int parameters;
    };

    explicit ScriptedFacade(const QString &rootPath = QStringLiteral("/r"))
    {
        root = TestRecord::Make(rootPath, ft_directory);
        records.insert(rootPath, root);
    }

    // The record of `path`, made on first use: "d:" marks a directory; a trailing ",size"
    // gives the size; ",h" marks it hidden.
    static std::shared_ptr<TestRecord> MakeRecord(const QString &spec)
    {
        const QStringList parts = spec.split(QLatin1Char(','));
        const bool dir = parts[0].startsWith(QLatin1String("d:"));
        const QString path = dir ? parts[0].mid(2) : parts[0].startsWith(QLatin1String("f:")) ? parts[0].mid(2) : parts[0];
        auto r = std::make_shared<HiddenRecord>(path, dir ? ft_directory : ft_file, parts.value(1).toLongLong());
        r->hiddenFlag = parts.contains(QStringLiteral("h"));
        r->hasChildren = dir;
        // Both forms of path side by side: every other name gets the trailing separator.
        r->slashedPath = mixedPathForms && qHash(r->GetFileName()) % 2;
        return r;
    }

    // Whether MakeRecord mixes records with and without a trailing separator on the path.
    static inline bool mixedPathForms = false;

    // A record that can carry the hidden attribute.
    class HiddenRecord : public TestRecord
    {
    public:
        using TestRecord::TestRecord;
        bool hiddenFlag = false;
        bool IsHidden() const override { return hiddenFlag; }
    };

    // Records in the order the model requires: full path, then file name, case-insensitive.
    static void SortForDelivery(QList<VelmoraQT::FileInfoPtr> &list)
    {
        std::stable_sort(list.begin(), list.end(), [](const VelmoraQT::FileInfoPtr &a, const VelmoraQT::FileInfoPtr &b) {
            const int c = a->GetFullPath().compare(b->GetFullPath(), Qt::CaseInsensitive);
            return c != 0 ? c < 0 : a->GetFileName().compare(b->GetFileName(), Qt::CaseInsensitive) < 0;
        });
    }

    VelmoraQT::FileInfoPtr Record(const QString &path) const { return records.value(path); }

    QList<VelmoraQT::FileInfoPtr> Take(const QStringList &specs)
    {
        QList<VelmoraQT::FileInfoPtr> list;
        for (const QString &spec : specs) {
            auto r = MakeRecord(spec);
            if (r->GetSize() != -1)
                records.insert(r->GetFullPath(), r);
            list << r;
        }
        SortForDelivery(list);
        return list;
    }

    void Add(const QString &parent, const QStringList &specs)
    {
        Q_EMIT additions(root, Record(parent), Take(specs));
    }
    void Update(const QString &parent, const QStringList &specs, bool final)
    {
        Q_EMIT updates(root, Record(parent), Take(specs), final);
    }
    void Complete(const QString &parent, const QStringList &paths)
    {
        QList<VelmoraQT::FileInfoPtr> list;
        for (const QString &p : paths)
            list << (Record(p) ? Record(p) : MakeRecord(p));
        SortForDelivery(list);
        Q_EMIT newListOfFiles(root, Record(parent), list);
    }

    VelmoraQT::FileInfoPtr GetRoot() override { return root; }
    void SetRoot(VelmoraQT::FileInfoPtr newRoot) override
    {
        root = std::move(newRoot);
        Q_EMIT rootChanged();
    }
    VelmoraQT::FileInfoPtr FileInfoByPath(const QString &path) override { return Record(path); }
    void GetInfoChain(VelmoraQT::FileInfoPtr record, QList<VelmoraQT::FileInfoPtr> &chain) override
    {
        const QString rootPath = root->GetFullPath();
        QString path = record->GetFullPath();
        if (!path.startsWith(rootPath + QLatin1Char('/')))
            return;
        for (; path != rootPath; path = path.left(path.lastIndexOf(QLatin1Char('/')))) {
            VelmoraQT::FileInfoPtr step = Record(path);
            if (!step)
                step = records[path] = MakeRecord(QStringLiteral("d:") + path);
            chain.prepend(step);
        }
    }
    void RetrieveChildren(VelmoraQT::FileInfoPtr parent, const QList<VelmoraQT::FileInfoPtr> &ancestors,
                          VelmoraQT::FileInfoPtr, bool, bool) override
    {
        requests << Request{parent->GetFullPath(), Paths(ancestors), QString(), 5};
    }
    void RetrieveChildren(VelmoraQT::FileInfoPtr parent, const QList<VelmoraQT::FileInfoPtr> &ancestors,
                          VelmoraQT::FileInfoPtr target) override
    {
        requests << Request{parent->GetFullPath(), Paths(ancestors), target ? target->GetFullPath() : QString(), 3};
    }
    void RefreshInfo(VelmoraQT::FileInfoPtr record, const QString &) override { refreshed << record->GetFullPath(); }
    VelmoraQT::FileInfoPtr FindChild(VelmoraQT::FileInfoPtr, const QString &) override { return nullptr; }
    bool CreateFolder(const VelmoraQT::FileInfoPtr &parent, const QString &name, VelmoraQT::FileInfoPtr &created) override
    {
        ++createCalls;
        created = MakeRecord(QStringLiteral("d:") + parent->GetFullPath() + QLatin1Char('/') + name);
        records.insert(created->GetFullPath(), created);
        return true;
    }
    void Refresh() override { ++refreshCalls; }
    void CancelRetrieveChildren() override { ++cancelCalls; }

    static QStringList Paths(const QList<VelmoraQT::FileInfoPtr> &list)
    {
        QStringList paths;
        for (const auto &r : list)
            paths << (r ? r->GetFullPath() : QString());
        return paths;
    }

    VelmoraQT::FileInfoPtr root;
    QMap<QString, VelmoraQT::FileInfoPtr> records;   // by full path: "a" and "A" are two items
    QList<Request> requests;
    QStringList refreshed;
    int createCalls = 0;
    int refreshCalls = 0;
    int cancelCalls = 0;
};
