#pragma once

#include "dir/native_dir.h"

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The entry names of a folder in the order the model requires (without regard to letter
// case, as QString::compare(Qt::CaseInsensitive) orders them; names equal but for it by
// their exact text), the first `head` of them ready first.
//
// A name's sort key is its UTF-16 code units case-folded as that comparison folds them
// (unit by unit; a surrogate pair by its code point, in its low unit), each unit written
// as UTF-8 writes a code point. That encoding keeps the order of the units, so plain byte
// order of the keys is the comparison's order, and an ASCII name's key is one byte a
// letter. The head is found comparing keys made on the fly, before any key is stored, so
// the first records can leave as soon as the folder has been read; the rest is sorted by
// keys packed in one buffer, which go once the order is known.
class SortedNames
{
public:
    SortedNames(native_dir &dir, std::size_t wantedHead);

    std::size_t Size() const { return order.size(); }
    // Where the head ends: the names from here on are in order only after SortRest().
    std::size_t Head() const { return head; }
    void SortRest();
    // The name at place `i` of the delivery order.
    QString Name(std::size_t i) const { return names.Name(order[i]); }
    // Once every record is made: the names' memory goes back before the complete list.
    void Release();

    // Byte order of two names' keys: negative, zero or positive.
    static int CompareKeys(std::string_view a, std::string_view b);
    static void AppendKey(std::string_view name, std::string &into);

private:
    std::string_view Key(std::uint32_t i) const;
    // The tie-break of names whose keys are equal.
    bool ExactlyBefore(std::uint32_t a, std::uint32_t b) const;
    void ReleaseKeys();

    native_dir::NameList names;
    std::vector<std::uint32_t> order;   // indexes into `names`, delivery order
    std::size_t head = 0;
    std::string keys;
    std::vector<std::uint32_t> keyEnds;
};
