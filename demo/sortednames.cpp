#include "sortednames.h"

#include <QChar>

#include <algorithm>

namespace {

// The bytes of a name's key, one at a time. `name` is the name's bytes as listed, decoded
// as NativeName decodes them (an undecodable byte as its escape), so the order of keys is
// the order of the names the records carry.
class KeyBytes
{
public:
    explicit KeyBytes(std::string_view name) : text(reinterpret_cast<const unsigned char *>(name.data())), size(name.size()) {}

    // The next byte; false at the end of the key.
    bool Next(unsigned char &byte)
    {
        if (pendingAt < pendingSize) {
            byte = pending[pendingAt++];
            return true;
        }
        if (at >= size)
            return false;
        const unsigned char lead = text[at];
        if (lead < 0x80) {
            ++at;
            byte = lead >= 'A' && lead <= 'Z' ? lead + 32 : lead;
            return true;
        }
        const char32_t code = NativeName::Next(text, size, at);
        pendingSize = pendingAt = 0;
        if (QChar::requiresSurrogates(code)) {
            Unit(QChar::highSurrogate(code));
            Unit(QChar::lowSurrogate(QChar::toCaseFolded(code)));
        } else {
            Unit(char16_t(QChar::toCaseFolded(code)));
        }
        byte = pending[pendingAt++];
        return true;
    }

private:
    void Unit(char16_t unit)
    {
        if (unit < 0x80) {
            pending[pendingSize++] = static_cast<unsigned char>(unit);
        } else if (unit < 0x800) {
            pending[pendingSize++] = static_cast<unsigned char>(0xC0 | (unit >> 6));
            pending[pendingSize++] = static_cast<unsigned char>(0x80 | (unit & 0x3F));
        } else {
            pending[pendingSize++] = static_cast<unsigned char>(0xE0 | (unit >> 12));
            pending[pendingSize++] = static_cast<unsigned char>(0x80 | ((unit >> 6) & 0x3F));
            pending[pendingSize++] = static_cast<unsigned char>(0x80 | (unit & 0x3F));
        }
    }

    const unsigned char *text;
    std::size_t size;
    std::size_t at = 0;
    unsigned char pending[6] = {};   // the bytes of one or two units
    int pendingSize = 0;
    int pendingAt = 0;
};

} // namespace

SortedNames::SortedNames(native_dir &dir, std::size_t wantedHead) : names(dir.EnumerateNames())
{
    order.resize(names.Size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = std::uint32_t(i);
    head = std::min(wantedHead, order.size());
    if (head == 0)
        return;
    std::partial_sort(order.begin(), order.begin() + std::ptrdiff_t(head), order.end(), [this](std::uint32_t a, std::uint32_t b) {
        const int folded = CompareKeys(names.Local(a), names.Local(b));
        return folded != 0 ? folded < 0 : ExactlyBefore(a, b);
    });
}

void SortedNames::SortRest()
{
    if (head < order.size()) {
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < names.Size(); ++i)
            bytes += names.Local(i).size();
        keys.reserve(bytes + bytes / 2);   // a non-ASCII unit may take a byte more than in UTF-8
        keyEnds.reserve(names.Size());
        for (std::size_t i = 0; i < names.Size(); ++i) {
            AppendKey(names.Local(i), keys);
            keyEnds.push_back(std::uint32_t(keys.size()));
        }
        std::sort(order.begin() + std::ptrdiff_t(head), order.end(), [this](std::uint32_t a, std::uint32_t b) {
            const int folded = Key(a).compare(Key(b));
            return folded != 0 ? folded < 0 : ExactlyBefore(a, b);
        });
    }
    head = order.size();
    ReleaseKeys();
}

void SortedNames::Release()
{
    names = native_dir::NameList();
    std::vector<std::uint32_t>().swap(order);
    ReleaseKeys();
}

int SortedNames::CompareKeys(std::string_view a, std::string_view b)
{
    KeyBytes left(a), right(b);
    for (;;) {
        unsigned char x = 0, y = 0;
        const bool more = left.Next(x);
        if (more != right.Next(y))
            return more ? 1 : -1;   // the shorter key first
        if (!more)
            return 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
}

void SortedNames::AppendKey(std::string_view name, std::string &into)
{
    KeyBytes key(name);
    for (unsigned char byte; key.Next(byte);)
        into.push_back(char(byte));
}

bool SortedNames::ExactlyBefore(std::uint32_t a, std::uint32_t b) const
{
    // Names equal but for letter case are two files, ordered as the model orders them: by
    // their UTF-16 units. (Rare: only such twins get here.)
    return names.Name(a).compare(names.Name(b), Qt::CaseSensitive) < 0;
}

std::string_view SortedNames::Key(std::uint32_t i) const
{
    const std::size_t begin = i == 0 ? 0 : keyEnds[i - 1];
    return std::string_view(keys).substr(begin, keyEnds[i] - begin);
}

void SortedNames::ReleaseKeys()
{
    std::string().swap(keys);   // (assigning {} would keep the buffers)
    std::vector<std::uint32_t>().swap(keyEnds);
}
