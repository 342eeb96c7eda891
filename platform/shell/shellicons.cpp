#include "shell/shellicons.h"

#include "common/utf16text.h"
#include "shell/icontheme_p.h"
#include "shell/shellcalls.h"
#include "shell/shellicons_p.h"

#include "dir/nativename.h"

#include <QBuffer>
#include <QHash>
#include <QIcon>
#include <QImageReader>
#include <QPainter>
#include <QVector>

#include <mutex>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Shell {

namespace {

// Live handles and their pictures. Pictures are QImages, not QPixmaps: a handle may be freed
// on any thread, and only the GUI thread may touch a QPixmap.
struct HandleTable
{
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, QImage> images;
    // Handles count up by 4 from 0x10000 and are never used again: a stale handle never names
    // a later icon.
    std::uintptr_t next = 0x10000;
};

HandleTable &Handles()
{
    static HandleTable table;
    return table;
}

QImage ImageOf(HICON icon)
{
    HandleTable &table = Handles();
    std::lock_guard<std::mutex> lock(table.mutex);
    const auto found = table.images.find(reinterpret_cast<std::uintptr_t>(icon));
    return found == table.images.end() ? QImage() : found->second;
}

// The entries of the system image lists: one per distinct icon spec, in the order first
// asked for. Both lists share the indexes; they differ in size.
struct ImageLists
{
    std::mutex mutex;
    QVector<Detail::IconSpec> specs;
    QHash<QString, int> indexes;   // by SpecKey
    // The images of the lists as rendered, by index * 2 + (large ? 1 : 0): an image list holds
    // its bitmaps, and rendering one from the theme (a file found and decoded) costs far more
    // than handing out a shared copy. The theme is chosen once per process.
    QHash<int, QImage> rendered;
};

ImageLists &Lists()
{
    static ImageLists lists;
    return lists;
}

// The addresses of these two stand for the lists' handles.
struct ListTag
{
    int size;
};
const ListTag smallList{SmallIconSize};
const ListTag largeList{LargeIconSize};

const ListTag *TagOf(HIMAGELIST list)
{
    const auto *tag = reinterpret_cast<const ListTag *>(list);
    return tag == &smallList || tag == &largeList ? tag : nullptr;
}

QString SpecKey(const Detail::IconSpec &spec)
{
    return spec.name + QLatin1Char('\n') + spec.generic + QLatin1Char('\n') + QString::number(spec.standardPixmap);
}

// No picture of an icon is this large: a bigger file is not read.
constexpr qint64 LargestIconFile = 16 << 20;

// The whole file at `path` (a name of NativeName's kind); empty when it cannot be read or is
// larger than LargestIconFile.
QByteArray ReadFile(const QString &path)
{
    QByteArray local;
    if (!NativeName::Encode(path, local))
        return QByteArray();
    const int fd = ::open(local.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return QByteArray();
    QByteArray bytes;
    char chunk[65536];
    for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) {
        bytes.append(chunk, int(got));
        if (bytes.size() > LargestIconFile) {
            bytes.clear();
            break;
        }
    }
    ::close(fd);
    return bytes;
}

bool IsRegularFile(const QString &path)
{
    QByteArray local;
    struct stat st;
    return NativeName::Encode(path, local) && ::stat(local.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// The pictures of an image file: each an icon of its own, or in an icon file the sizes of
// its one icon. A scalable picture is drawn at the size asked for.
struct FileIcons
{
    QByteArray bytes;
    bool sizesOfOne = false;
    int count = 0;

    explicit FileIcons(const QString &path) : bytes(ReadFile(path))
    {
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        if (!reader.canRead())
            return;
        const QByteArray format = reader.format();
        sizesOfOne = format == "ico" || format == "icns" || format == "cur";
        count = sizesOfOne ? 1 : std::max(1, reader.imageCount());
    }

    // Picture `icon` made `size` pixels square; for an icon file, its picture nearest above
    // `size` (else the largest).
    QImage Picture(int icon, int size) const
    {
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        QImageReader reader(&buffer);
        if (reader.supportsOption(QImageIOHandler::ScaledSize)) {
            QSize natural = reader.size();
            if (natural.isValid())
                reader.setScaledSize(natural.scaled(size, size, Qt::KeepAspectRatio));
        }
        if (!sizesOfOne) {
            if (icon > 0 && !reader.jumpToImage(icon))
                return QImage();
            return Detail::Square(reader.read(), size);
        }
        QImage best;
        for (int i = 0; i < std::max(1, reader.imageCount()); ++i) {
            if (i > 0 && !reader.jumpToImage(i))
                break;
            const QImage picture = reader.read();
            if (picture.isNull())
                continue;
            const int side = std::max(picture.width(), picture.height());
            const int bestSide = best.isNull() ? 0 : std::max(best.width(), best.height());
            // Nearest above the size wins; below it, the larger.
            const bool better = best.isNull() || (side >= size && (bestSide < size || side < bestSide))
                || (bestSide < size && side > bestSide);
            if (better)
                best = picture;
        }
        return Detail::Square(best, size);
    }
};

// One icon of `file` at both sizes into the slots given; whether any handle was made.
bool MakeIcon(const QString &file, const FileIcons *icons, int index, HICON *large, HICON *small)
{
    auto make = [&](int size) -> HICON {
        if (icons)
            return Detail::NewIcon(icons->Picture(index, size));
        return Detail::NewIcon(Detail::RenderThemeIcon(file, size));
    };
    if (large)
        *large = make(LargeIconSize);
    if (small)
        *small = make(SmallIconSize);
    return (large && *large) || (small && *small);
}

} // namespace

namespace Detail {

HICON NewIcon(const QImage &image)
{
    if (image.isNull())
        return nullptr;
    QImage copy = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    copy.setDevicePixelRatio(1);
    HandleTable &table = Handles();
    std::lock_guard<std::mutex> lock(table.mutex);
    const std::uintptr_t handle = table.next;
    table.next += 4;
    table.images.emplace(handle, std::move(copy));
    return reinterpret_cast<HICON>(handle);
}

int SystemIconIndex(const IconSpec &spec)
{
    const QString key = SpecKey(spec);
    ImageLists &lists = Lists();
    std::lock_guard<std::mutex> lock(lists.mutex);
    const auto found = lists.indexes.constFind(key);
    if (found != lists.indexes.constEnd())
        return *found;
    lists.specs.append(spec);
    lists.indexes.insert(key, lists.specs.size() - 1);
    return lists.specs.size() - 1;
}

HIMAGELIST SystemImageList(bool small)
{
    return reinterpret_cast<HIMAGELIST>(const_cast<ListTag *>(small ? &smallList : &largeList));
}

HICON IconAt(int index, int size)
{
    IconSpec spec;
    ImageLists &lists = Lists();
    const int key = index * 2 + (size == SmallIconSize ? 0 : 1);
    if (!OnGuiThread())
        return nullptr;   // as a first rendering here would answer
    QImage image;
    {
        std::lock_guard<std::mutex> lock(lists.mutex);
        if (index < 0 || index >= lists.specs.size())
            return nullptr;
        image = lists.rendered.value(key);
        if (image.isNull())
            spec = lists.specs.at(index);
    }
    if (image.isNull()) {
        // Rendered outside the lock: two threads may render one image at once, and the
        // first kept is the one handed out from then on.
        image = RenderIcon(spec, size).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        std::lock_guard<std::mutex> lock(lists.mutex);
        image = *lists.rendered.insert(key, lists.rendered.value(key, image));
    }
    return NewIcon(image);   // a shared copy: the handle's image is never written
}

} // namespace Detail

HICON ImageList_GetIcon(HIMAGELIST list, int index, std::uint32_t)
{
    CountCall(ShellCall::ImageListGetIcon);
    const ListTag *tag = TagOf(list);
    return tag ? Detail::IconAt(index, tag->size) : nullptr;
}

bool DestroyIcon(HICON icon)
{
    CountCall(ShellCall::DestroyIcon);
    QImage gone;   // freed after the lock is let go
    HandleTable &table = Handles();
    std::lock_guard<std::mutex> lock(table.mutex);
    const auto found = table.images.find(reinterpret_cast<std::uintptr_t>(icon));
    if (found == table.images.end())
        return false;
    gone = std::move(found->second);
    table.images.erase(found);
    return true;
}

bool GetIconInfo(HICON icon, ICONINFO *info)
{
    CountCall(ShellCall::GetIconInfo);
    const QImage image = ImageOf(icon);
    if (image.isNull() || !info)
        return false;
    info->fIcon = true;
    info->xHotspot = std::uint32_t(image.width() / 2);
    info->yHotspot = std::uint32_t(image.height() / 2);
    return true;
}

bool DrawIconEx(const DibSection &target, int x, int y, HICON icon, int width, int height, std::uint32_t)
{
    CountCall(ShellCall::DrawIconEx);
    const QImage image = ImageOf(icon);
    if (image.isNull() || !target.bits || target.width <= 0 || target.height <= 0)
        return false;
    QImage canvas(reinterpret_cast<uchar *>(target.bits), target.width, target.height, target.width * 4,
                  QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(x, y, width > 0 ? width : image.width(), height > 0 ? height : image.height()), image);
    return true;
}

std::uint32_t ExtractIconExW(const char16_t *file, int index, HICON *large, HICON *small, std::uint32_t count)
{
    CountCall(ShellCall::ExtractIconEx);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (large)
            large[i] = nullptr;
        if (small)
            small[i] = nullptr;
    }
    if (!file || !*file)
        return 0;
    const QString location = Common::Utf16Text(file);
    std::unique_ptr<FileIcons> icons;
    int held = 0;
    if (IsRegularFile(location)) {
        icons = std::make_unique<FileIcons>(location);
        held = icons->count;
    } else if (!location.contains(QLatin1Char('/')) && Detail::HasThemeIcon(location)) {
        held = 1;
    }
    if (index == -1 && !large && !small)
        return std::uint32_t(held);
    if (index < 0)
        return 0;
    std::uint32_t made = 0;
    for (std::uint32_t i = 0; i < count && index + int(i) < held; ++i) {
        if (MakeIcon(location, icons.get(), index + int(i), large ? large + i : nullptr, small ? small + i : nullptr))
            ++made;
    }
    return made;
}

std::size_t LiveIconCount()
{
    HandleTable &table = Handles();
    std::lock_guard<std::mutex> lock(table.mutex);
    return table.images.size();
}

} // namespace Shell
