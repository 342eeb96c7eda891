#pragma once

#include "uikit_ext_export.h"

#include "orrin/interface.h"

#include <QString>

#include <memory>

namespace VelmoraQT {

// Byte counts as short texts in units of powers of 1024: 512 bytes, 1.5 MB, 12 KB.
// Units: 0 bytes, 1 KB, 2 MB, 3 GB, 4 TB; 5 chooses the unit automatically.
//
// Unit texts come from the message catalogue once per process (the first use by any
// formatter, on any thread) and stay for the rest of the process.
class UIKIT_EXT_EXPORT SizeFormat
{
public:
    enum Unit { Bytes = 0, KB = 1, MB = 2, GB = 3, TB = 4, AutoUnit = 5 };

    SizeFormat(const SizeFormat &) = default;
    SizeFormat &operator=(const SizeFormat &) = default;
    virtual ~SizeFormat();

    // Writes the text of `bytes` into `out` and returns its length in UTF-16 units.
    // decimals -1: chosen from the size. Bytes are written in the general form (at most six
    // significant digits, C locale); larger units in the default locale with trailing
    // all-zero decimals removed. Below 0.0001 (also every negative count): "0" and the unit.
    virtual int Format(QString &out, double bytes, int unit, int decimals, int minimumUnit) = 0;
    // The byte count a text such as "1.5 KB" denotes (C locale numbers); 0 when unreadable,
    // also for "nan KB", "inf KB" or a count too large for a double ("1e308 TB").
    virtual double Parse(const QString &text) = 0;
    // The smallest unit whose threshold (999 of the unit) holds `bytes`, no smaller than
    // `minimumUnit`.
    virtual int ChooseUnit(double bytes, int minimumUnit) = 0;
    // 0 from 1000 of the unit, 1 from 100, 2 from 10, else 3; at most `maximumDecimals`.
    virtual int ChooseDecimals(double bytes, int unit, int maximumDecimals) = 0;

protected:
    SizeFormat() = default;
};

// A new formatter; the caller owns it.
UIKIT_EXT_EXPORT SizeFormat *CreateSizeFormat();

// An immutable byte count with its formatting choices.
struct UIKIT_EXT_EXPORT DataSize : Orrin::Interface<DataSize, Orrin::InterfaceDummyBase>
{
    enum ZeroEncodingString { ZeroAsEmpty = 0, ZeroAsNumber = 1, ZeroAsEmptyWord = 2, ZeroAsNoneWord = 3 };

    ~DataSize() override;
    virtual double GetBytes() = 0;
    // Fixed units; zero is always "0" with the unit, whatever the zero encoding.
    virtual QString ToBytesString() = 0;
    virtual QString ToMBString() = 0;
    virtual QString ToKBString() = 0;
    virtual QString ToGBString() = 0;
    virtual QString ToTBString() = 0;
    // Automatic unit no smaller than `minimumUnit`; a zero size follows the zero encoding.
    virtual QString ToString(int minimumUnit) = 0;
};

// decimals -1: chosen from the size.
UIKIT_EXT_EXPORT std::shared_ptr<DataSize> CreateDataSize(double bytes, int decimals,
                                                          DataSize::ZeroEncodingString zeroEncoding);

} // namespace VelmoraQT
