#pragma once

namespace Orrin {

// The empty base of interfaces that need no other base.
struct InterfaceDummyBase
{
};

// Base of every interface of the product. Derives virtually from Base, so several
// interfaces over one Base share one sub-object of it; T only makes each instance a
// distinct type. No data; the members only build and destroy the virtual base.
template <typename T, typename Base>
struct Interface : virtual Base
{
    Interface() {}
    Interface(const Interface &) : Base() {}
    Interface &operator=(const Interface &) { return *this; }
    virtual ~Interface() {}
};

} // namespace Orrin
