// SizeFormat::Parse on arbitrary texts, and Parse(Format(x)) on numbers made from the input.
//
// Properties:
// - Parse of any text gives a finite byte count (0 when it cannot read one).
// - Format returns the length of what it wrote, and Parse reads that text back to x within
//   the precision it was printed with: six significant digits in bytes; in a larger unit the
//   printed decimals (half a unit of the last place), where a size below the last place
//   shows as that place ("0.01 KB" for 1 byte) and so reads back as it. Numbers are written
//   in the C locale here: Parse reads the C locale only, which the formatting shares
//   whenever the default locale is C.

#include "fuzzsupport.h"

#include "util/sizeformat.h"

#include <QLocale>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

using namespace VelmoraQT;

namespace {

std::unique_ptr<SizeFormat> format;

// The next `n` bytes of the input as an unsigned number (little-endian), fewer when the
// input ends.
std::uint64_t Take(const std::uint8_t *&data, std::size_t &size, int n)
{
    std::uint64_t value = 0;
    for (int b = 0; b < n && size > 0; ++b, ++data, --size)
        value |= std::uint64_t(*data) << (8 * b);
    return value;
}

QString Describe(double x, int unit, int decimals, int minimumUnit, const QString &text, double back)
{
    return QStringLiteral("x=%1 unit=%2 decimals=%3 minimum=%4 parsed=%5 text=\"")
               .arg(x, 0, 'g', 17).arg(unit).arg(decimals).arg(minimumUnit).arg(back, 0, 'g', 17)
        + text + QLatin1Char('"');
}

void RoundTrip(const std::uint8_t *data, std::size_t size)
{
    const std::uint64_t choice = Take(data, size, 3);
    const int unit = int(choice % 6);                   // 5: chosen by size
    const int decimals = int((choice >> 8) % 9) - 2;    // -2 .. 6; -1: chosen by size
    const int minimumUnit = int((choice >> 16) % 6);
    const bool rawBits = (choice >> 19) & 1;
    const std::uint64_t bits = Take(data, size, 8);
    double x;
    if (rawBits) {
        std::memcpy(&x, &bits, sizeof x);
    } else {
        // A count of whole bytes, or a fraction of one: scaled by 2^-k for k 0..15.
        x = std::ldexp(double(bits >> 4), -int(bits & 15));
    }
    if (!std::isfinite(x))
        return;

    QString text;
    const int length = format->Format(text, x, unit, decimals, minimumUnit);
    FUZZ_CHECK(length == text.size(), Describe(x, unit, decimals, minimumUnit, text, 0));
    const double back = format->Parse(text);
    const QString what = Describe(x, unit, decimals, minimumUnit, text, back);
    if (x < 0.0001) {
        FUZZ_CHECK(back == 0, what);
        return;
    }
    const int used = qBound(0, unit == SizeFormat::AutoUnit ? format->ChooseUnit(x, minimumUnit) : unit, 4);
    const double multiplier = std::pow(1024.0, used);
    // The relative error of parsing a decimal text into a double and of the unit's products.
    const double rounding = 8 * std::numeric_limits<double>::epsilon();
    if (used == SizeFormat::Bytes) {
        FUZZ_CHECK(std::fabs(back - x) <= x * (5e-6 + rounding), what);
        return;
    }
    const int places = qMax(decimals == -1 ? format->ChooseDecimals(x, used, 1000) : decimals, 0);
    const double step = std::pow(10.0, -places);
    const double shown = qMax(x / multiplier, step);
    const double error = std::fabs(back / multiplier - shown);
    FUZZ_CHECK(error <= step / 2 * (1 + rounding) + shown * rounding, what);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::Start(argc, argv);
    QLocale::setDefault(QLocale::c());
    format.reset(CreateSizeFormat());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The input as UTF-8, and as UTF-16 units (any unit, lone surrogates too).
    std::u16string units(size / 2, u'\0');
    if (!units.empty())
        std::memcpy(&units[0], data, units.size() * 2);
    for (const QString &text : {QString::fromUtf8(reinterpret_cast<const char *>(data), int(size)),
                                QString::fromUtf16(units.data(), int(units.size()))}) {
        const double bytes = format->Parse(text);
        FUZZ_CHECK(std::isfinite(bytes), QString::number(bytes) + QStringLiteral(" from \"") + text + QLatin1Char('"'));
    }
    RoundTrip(data, size);
    return 0;
}
