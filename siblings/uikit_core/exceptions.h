#pragma once

#include "uikit_core_export.h"

#include "common/error.h"

#include <exception>
#include <stdexcept>

namespace VelmoraQT {

// Thrown by product code inside Qt event handlers to carry a Common::Error out to the
// application object.
class UIKIT_CORE_EXPORT QCommonError : public std::exception
{
public:
    explicit QCommonError(const Common::Error &error) : carried(error) {}
    const Common::Error &error() const { return carried; }
    const char *what() const noexcept override { return "VelmoraQT::QCommonError"; }

private:
    Common::Error carried;
};

// Carries a standard exception out of a Qt event handler. The copy keeps the original's
// what() text (a plain std::exception copy would lose it).
class UIKIT_CORE_EXPORT QStdException : public std::exception
{
public:
    explicit QStdException(const std::exception &e) : carried(e.what()) {}
    const std::exception &exception() const { return carried; }
    const char *what() const noexcept override { return carried.what(); }

private:
    std::runtime_error carried;
};

} // namespace VelmoraQT
