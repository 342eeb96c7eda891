#pragma once

#include "uikit_ext_export.h"

#include "filemodel/fileinfo.h"

#include <QObject>
#include <QStringList>

#include <memory>

namespace VelmoraQT {

class FileModelFilterPrivate;

// Decides which records a FileModel shows. Starts from what the user's file manager shows
// (the shell's "Hidden" and "ShowSuperHidden" choices, read once at construction).
//
// Every setter but SetNameFilterDisables emits filterChanged(), also when nothing changed.
// Name patterns are case-sensitive wildcards and restrict files only, and only while the
// name-filter switch is on; protected-file patterns ("autoexec.bat", "config.sys" unless
// the user shows protected files) always hide matching files. Directories are never
// matched against patterns. GUI thread only.
class UIKIT_EXT_EXPORT FileModelFilter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool nameFilterDisables READ NameFilterDisables WRITE SetNameFilterDisables)
public:
    FileModelFilter();
    ~FileModelFilter() override;

    virtual void SetNameFilters(const QStringList &filters);
    virtual QStringList NameFilters();
    virtual bool AcceptFileObject(std::shared_ptr<FileInfo> info) const;
    virtual bool AcceptRootObject(std::shared_ptr<FileInfo> info) const;
    virtual void SetNameFilterDisables(bool enable);
    virtual bool NameFilterDisables() const;
    virtual bool PassNameFilters(QString name) const;
    virtual bool ShowDirs() const;
    virtual void ShowDirs(bool show);
    virtual bool ShowDrives() const;
    virtual void ShowDrives(bool show);
    virtual bool ShowFiles() const;
    virtual void ShowFiles(bool show);
    virtual bool ShowSymlinks() const;
    virtual void ShowSymlinks(bool show);
    virtual bool ShowHidden() const;
    virtual void ShowHidden(bool show);
    virtual bool ShowSystem() const;
    virtual void ShowSystem(bool show);
    // Filter bits 0 and no name patterns; protected-file patterns and the switch stay.
    virtual void Reset();

    // The shell's choices as one number: 2 hidden shown, 1 system shown, 4 protected files
    // shown; 0 when the settings cannot be read.
    static int ReadShellSettings();

Q_SIGNALS:
    void filterChanged();

private:
    void SetBit(int bit, bool on);

    FileModelFilterPrivate *d_func() { return d_ptr.get(); }
    const FileModelFilterPrivate *d_func() const { return d_ptr.get(); }

    std::unique_ptr<FileModelFilterPrivate> d_ptr;
};

} // namespace VelmoraQT
