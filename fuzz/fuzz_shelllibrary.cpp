// The library description reader (GetLibraryIconHandle) on arbitrary description files, and
// the icon location parser it hands the element's text to (Shell::PathParseIconLocationW).
//
// Properties:
// - Reading a description makes at most the one icon handle it returns: after the handle
//   is destroyed, no more handles are alive than before.
// - The icon location parser cuts a location (any UTF-16 units) at its last comma exactly
//   when the text after it is an integer (spaces around it allowed), and returns that
//   integer; otherwise it leaves the text as it was and returns 0. It never writes past the
//   text's NUL.
//
// The scratch folder is the working folder and holds a picture "icon.png", so that a
// description naming "icon.png,0" reaches the icon's extraction.

#include "fuzzsupport.h"

#include "dirinfo/shelllibrary_p.h"
#include "shell/shellicons.h"
#include "shell/shellpath.h"

#include <QDir>
#include <QImage>

#include <cstring>
#include <memory>
#include <string>

namespace {

const QString LibraryName = QStringLiteral("Fuzzing.library-ms");
QString descriptionFile;

// `n` UTF-16 units as they are, whatever the first one is.
QString Units(const char16_t *units, std::size_t n)
{
    return QString(reinterpret_cast<const QChar *>(units), int(n));
}

// The input's UTF-16 units up to the first NUL are a location, any units at all.
void IconLocation(const std::uint8_t *data, std::size_t size)
{
    std::size_t units = 0;
    std::unique_ptr<char16_t[]> location(new char16_t[size / 2 + 1]);
    for (; units < size / 2; ++units) {
        std::memcpy(&location[units], data + 2 * units, 2);
        if (!location[units])
            break;
    }
    location[units] = 0;
    const QString before = Units(location.get(), units);
    const int index = Shell::PathParseIconLocationW(location.get());

    const int comma = before.lastIndexOf(QLatin1Char(','));
    bool isNumber = false;
    const int number = comma < 0 ? 0 : before.mid(comma + 1).trimmed().toInt(&isNumber);
    const QString expected = isNumber ? before.left(comma) : before;
    const QString after = Units(location.get(), std::char_traits<char16_t>::length(location.get()));
    FUZZ_CHECK(index == (isNumber ? number : 0) && after == expected,
               QStringLiteral("%1 and \"%2\" from \"%3\"").arg(index).arg(after, before));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::Start(argc, argv, Fuzz::App::Gui);
    const QString appData = Fuzz::Scratch() + QStringLiteral("/appdata");
    const QString libraries = appData + QStringLiteral("/microsoft/windows/libraries");
    QDir().mkpath(libraries);
    qputenv("APPDATA", QFile::encodeName(appData));
    descriptionFile = libraries + QLatin1Char('/') + LibraryName;
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::darkCyan);
    if (!picture.save(Fuzz::Scratch() + QStringLiteral("/icon.png")) || !QDir::setCurrent(Fuzz::Scratch()))
        Fuzz::Fail("scratch folder ready", Fuzz::Scratch(), __FILE__, __LINE__);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Fuzz::WriteFile(descriptionFile, data, size);
    const std::size_t alive = Shell::LiveIconCount();
    // The library's name is the item's file name, which loses its first character.
    const Shell::HICON icon = VelmoraQT::GetLibraryIconHandle(QLatin1Char('_') + LibraryName);
    FUZZ_CHECK(Shell::LiveIconCount() == alive + (icon ? 1 : 0),
               QStringLiteral("%1 handles alive, %2 before").arg(Shell::LiveIconCount()).arg(alive));
    if (icon)
        Shell::DestroyIcon(icon);
    FUZZ_CHECK(Shell::LiveIconCount() == alive, QStringLiteral("%1 handles alive after the icon went").arg(Shell::LiveIconCount()));
    IconLocation(data, size);
    return 0;
}
