#include "util/sizeformat.h"

#include "app/messagecatalogue.h"

#include <QLocale>

#include <array>
#include <cmath>

namespace VelmoraQT {

namespace {

constexpr int UnitCount = 5;

// The unit texts of the catalogue with what every formatter derives from them, built once
// per process; a later language change does not change them. A function-local static is
// built exactly once even when the first uses race on several threads.
struct UnitTables
{
    std::array<QString, UnitCount> texts;
    std::array<QString, UnitCount> upperNames;
    std::array<double, UnitCount> multipliers;
    std::array<double, UnitCount> thresholds;

    UnitTables()
    {
        const MessageId ids[UnitCount] = {Msg::UnitBytes, Msg::UnitKB, Msg::UnitMB, Msg::UnitGB, Msg::UnitTB};
        for (int u = 0; u < UnitCount; ++u) {
            texts[u] = MessageText(ids[u]);
            upperNames[u] = texts[u].simplified().toUpper();
            multipliers[u] = std::pow(1024.0, u);
            thresholds[u] = 999.0 * multipliers[u];
        }
    }
};

const UnitTables &Tables()
{
    static const UnitTables tables;
    return tables;
}

const std::array<QString, UnitCount> &UnitTexts()
{
    return Tables().texts;
}

class SizeFormatImpl final : public SizeFormat
{
public:
    // Copies of the process-wide tables: shared texts and a few doubles, so a formatter per
    // DataSize stays cheap.
    SizeFormatImpl()
        : upperNames(Tables().upperNames), multipliers(Tables().multipliers), thresholds(Tables().thresholds)
    {
    }

    int Format(QString &out, double bytes, int unit, int decimals, int minimumUnit) override
    {
        if (unit == AutoUnit)
            unit = ChooseUnit(bytes, minimumUnit);
        unit = qBound(0, unit, UnitCount - 1);
        out = Text(bytes, unit, decimals);
        return out.size();
    }

    double Parse(const QString &text) override
    {
        const QString s = text.simplified().toUpper();
        for (int u = UnitCount - 1; u >= 0; --u) {
            if (upperNames[u].isEmpty() || !s.endsWith(upperNames[u]))
                continue;
            bool ok = false;
            const double bytes = s.left(s.size() - upperNames[u].size()).toDouble(&ok) * multipliers[u];
            // toDouble takes "nan" and "inf" too, and a large number overflows in the unit:
            // neither is a byte count.
            if (ok && std::isfinite(bytes))
                return bytes;
        }
        return 0;
    }

    int ChooseUnit(double bytes, int minimumUnit) override
    {
        int unit = TB;
        for (int u = 0; u < TB; ++u) {
            if (thresholds[u] >= bytes) {
                unit = u;
                break;
            }
        }
        return qMax(unit, minimumUnit);
    }

    int ChooseDecimals(double bytes, int unit, int maximumDecimals) override
    {
        if (unit == AutoUnit)
            unit = ChooseUnit(bytes, 0);
        const double scaled = bytes / multipliers[qBound(0, unit, UnitCount - 1)];
        const int decimals = scaled >= 1000 ? 0 : scaled >= 100 ? 1 : scaled >= 10 ? 2 : 3;
        return qMin(decimals, maximumDecimals);
    }

private:
    QString Text(double bytes, int unit, int decimals)
    {
        if (bytes < 0.0001)
            return QLatin1Char('0') + UnitTexts()[unit];
        if (decimals == -1)
            decimals = ChooseDecimals(bytes, unit, 1000);
        double scaled = bytes / multipliers[unit];
        if (unit == Bytes)
            return QStringLiteral("%1").arg(scaled, 0, 'g', -1, QLatin1Char(' ')) + UnitTexts()[unit];

        decimals = qMax(decimals, 0);
        // A non-zero size never shows as 0 in a larger unit.
        scaled = qMax(scaled, std::pow(10.0, -decimals));
        const QLocale locale;
        QString number = locale.toString(scaled, 'f', decimals);
        if (decimals != 0) {
            // The all-zero decimals in this locale (".00" in English) are dropped: 5.00 -> 5.
            // The same text as the locale's zero with `decimals` places minus its leading
            // digit, built from the two characters instead of formatting a zero each time.
            const QString zero = locale.decimalPoint() + QString(decimals, locale.zeroDigit());
            if (number.endsWith(zero))
                number.chop(zero.size());
        }
        return number + UnitTexts()[unit];
    }

    std::array<QString, UnitCount> upperNames;
    std::array<double, UnitCount> multipliers;
    std::array<double, UnitCount> thresholds;
};

class DataSizeImpl final : public DataSize
{
public:
    DataSizeImpl(double bytes, int decimals, ZeroEncodingString zero)
        : formatter(CreateSizeFormat()), bytes(bytes), decimals(decimals), zeroEncoding(zero)
    {
    }

    double GetBytes() override { return bytes; }
    QString ToBytesString() override { return Fixed(SizeFormat::Bytes); }
    QString ToMBString() override { return Fixed(SizeFormat::MB); }
    QString ToKBString() override { return Fixed(SizeFormat::KB); }
    QString ToGBString() override { return Fixed(SizeFormat::GB); }
    QString ToTBString() override { return Fixed(SizeFormat::TB); }

    QString ToString(int minimumUnit) override
    {
        if (bytes < 0.0001) {
            switch (zeroEncoding) {
            case ZeroAsEmpty: return QString();
            case ZeroAsEmptyWord: return MessageText(Msg::SizeEmpty);
            case ZeroAsNoneWord: return MessageText(Msg::SizeNone);
            default: break;
            }
        }
        QString out;
        formatter->Format(out, bytes, SizeFormat::AutoUnit, decimals, minimumUnit);
        return out;
    }

private:
    QString Fixed(int unit)
    {
        QString out;
        formatter->Format(out, bytes, unit, decimals, 0);
        return out;
    }

    std::unique_ptr<SizeFormat> formatter;
    double bytes;
    int decimals;
    ZeroEncodingString zeroEncoding;
};

} // namespace

SizeFormat::~SizeFormat() = default;
DataSize::~DataSize() = default;

SizeFormat *CreateSizeFormat()
{
    return new SizeFormatImpl;
}

std::shared_ptr<DataSize> CreateDataSize(double bytes, int decimals, DataSize::ZeroEncodingString zeroEncoding)
{
    return std::make_shared<DataSizeImpl>(bytes, decimals, zeroEncoding);
}

} // namespace VelmoraQT
