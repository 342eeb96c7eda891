#pragma once

#include "dialogs/messageboxquery.h"

#include "orrin/messageparams.h"

#include <QPushButton>
#include <QStringList>

#include <cstdint>

// Message requests for the messenger's tests, and what to read of the boxes they make.

namespace MessengerTest {

namespace Flag = Orrin::MessageFlags;

// "A|B|C" as a list (an empty text: an empty list; "A||B" keeps the empty item).
inline QStringList List(const char *items)
{
    return *items ? QString::fromUtf8(items).split(QLatin1Char('|')) : QStringList();
}

// The knowledge-base base address of the built-in catalogue.
inline QString KbBase() { return QStringLiteral("https://kb.velmora.example/errorcode/"); }

// The request buttons, each with the object name of the box's button for it.
struct RequestButton
{
    std::uint32_t bit;
    const char *name;
};
constexpr RequestButton AllButtons[] = {
    {Flag::Ok, "OkButton"},         {Flag::Yes, "YesButton"},       {Flag::No, "NoButton"},
    {Flag::Reboot, "RebootButton"}, {Flag::Retry, "RetryButton"},   {Flag::Ignore, "IgnoreButton"},
    {Flag::IgnoreAll, "IgnoreAllButton"}, {Flag::User1, "User1Button"}, {Flag::User2, "User2Button"},
    {Flag::User3, "User3Button"},   {Flag::User4, "User4Button"},   {Flag::Quit, "QuitButton"},
    {Flag::Cancel, "CancelButton"}, {Flag::Shutdown, "ShutdownButton"},
};

inline std::uint32_t EveryButton()
{
    std::uint32_t flags = 0;
    for (const RequestButton &button : AllButtons)
        flags |= button.bit;
    return flags;
}

// A request with an id, an error code (module 100, error 204), texts and `flags`.
inline Orrin::ShowMessageParams Request(std::uint32_t flags)
{
    Orrin::ShowMessageParams request;
    request.id = 4711;
    request.code = 0x006400CC;
    request.text = L"Replace the older backup?";
    request.description = L"The backup of 12 March is replaced.";
    request.flags = flags;
    return request;
}

// The object names of the push buttons that are the box's default.
inline QStringList DefaultButtons(const VelmoraQT::MessageBoxQuery &box)
{
    QStringList names;
    for (const QPushButton *button : box.findChildren<QPushButton *>()) {
        if (button->isDefault())
            names << button->objectName();
    }
    return names;
}

} // namespace MessengerTest
