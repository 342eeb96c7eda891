#include "dialogs/messengermessagebox.h"

#include "dialogs/knowledgebaseparagraph.h"

#include <QPushButton>
#include <QStringList>

namespace VelmoraQT {

namespace {

using Params = MessageBoxQueryParams;
namespace Flag = Orrin::MessageFlags;

struct ButtonPair
{
    std::uint32_t request;
    unsigned int box;
};

// Every request button with the box's button for it, in the order in which the default
// button's index counts the present ones; Escape, which is never counted, last.
constexpr ButtonPair Buttons[] = {
    {Flag::Ok, Params::Ok},         {Flag::Yes, Params::Yes},       {Flag::Quit, Params::Quit},
    {Flag::Reboot, Params::Reboot}, {Flag::Retry, Params::Retry},   {Flag::Ignore, Params::Ignore},
    {Flag::IgnoreAll, Params::IgnoreAll}, {Flag::No, Params::No},   {Flag::Cancel, Params::Cancel},
    {Flag::Shutdown, Params::Shutdown}, {Flag::User1, Params::User1}, {Flag::User2, Params::User2},
    {Flag::User3, Params::User3},   {Flag::User4, Params::User4},   {Flag::Escape, Params::Escape},
};
constexpr int CountedButtons = 14;   // all but Escape

constexpr std::uint32_t UserBits[] = {Flag::User1, Flag::User2, Flag::User3, Flag::User4};

int Kind(std::uint32_t flags)
{
    if (flags & Flag::Error)
        return Params::Error;
    if (flags & Flag::Warning)
        return Params::Warning;
    if (flags & Flag::Question)
        return Params::Question;
    return Params::Information;
}

// Whole decimal seconds; anything else (absent, empty, signed, not a number, too large) is 0.
unsigned int CountdownSeconds(const Orrin::ShowMessageParams &request)
{
    const auto found = request.properties.find("countdown_interval");
    if (found == request.properties.end())
        return 0;
    bool ok = false;
    const unsigned int seconds = QString::fromStdWString(found->second).toUInt(&ok, 10);
    return ok ? seconds : 0;
}

} // namespace

namespace Messenger {

unsigned int BoxButton(std::uint32_t requestBit)
{
    for (const ButtonPair &pair : Buttons) {
        if (pair.request == requestBit)
            return pair.box;
    }
    return 0;
}

std::uint32_t RequestBit(unsigned int boxButton)
{
    for (const ButtonPair &pair : Buttons) {
        if (pair.box == boxButton)
            return pair.request;
    }
    return 0;
}

std::uint32_t DefaultButton(std::uint32_t flags)
{
    int index = int((flags & Flag::DefaultButtonMask) >> Flag::DefaultButtonShift);
    for (int i = 0; i < CountedButtons; ++i) {
        if ((flags & Buttons[i].request) && index-- == 0)
            return Buttons[i].request;
    }
    return 0;
}

std::uint32_t RejectionAnswer(std::uint32_t flags)
{
    for (const std::uint32_t bit : {std::uint32_t(Flag::Cancel), std::uint32_t(Flag::No), std::uint32_t(Flag::Quit)}) {
        if (flags & bit)
            return bit;
    }
    return DefaultButton(flags);
}

std::uint32_t Answer(std::uint32_t flags, int boxButton)
{
    const std::uint32_t bit = boxButton > 0 ? RequestBit(unsigned(boxButton)) : 0;
    return bit != 0 ? bit : RejectionAnswer(flags);
}

MessageBoxQueryParams ToParams(const Orrin::ShowMessageParams &request)
{
    const std::uint32_t flags = request.flags;
    Params params;
    params.kind = Kind(flags);
    params.title = QString::fromStdWString(request.title);
    params.text = QString::fromStdWString(request.text);
    params.description = QString::fromStdWString(request.description);
    for (const ButtonPair &pair : Buttons) {
        if (flags & pair.request)
            params.buttons |= pair.box;
    }
    params.defaultButton = BoxButton(DefaultButton(flags));
    if (flags & Flag::Countdown)
        params.countdownSeconds = CountdownSeconds(request);
    if (flags & Flag::KnowledgeBase)
        params.extraDetails = KnowledgeBase::Paragraph(QString::fromStdWString(request.zuRari),
                                                       QString::fromStdWString(request.kbEventCode));
    // The captions go into the record, not onto the buttons afterwards: the box sets its
    // captions again from the record when the interface language changes.
    const QStringList sections = QString::fromStdWString(request.userButtonTexts).split(QLatin1Char('\t'));
    for (int i = 0; i < 4; ++i) {
        QString caption = (flags & UserBits[i]) ? sections.value(i) : QString();
        params.userButtonTexts << caption.replace(QChar(0x2382), QLatin1Char('&'));
    }
    return params;
}

} // namespace Messenger

MessengerMessageBox::MessengerMessageBox(const Orrin::ShowMessageParams &message, Orrin::ResponseParams &response,
                                         QWidget *parent)
    : MessageBoxQuery(Messenger::ToParams(message), parent), request(message), response(&response)
{
    if (message.flags & Flag::KnowledgeBase)
        AddSerButton(message);
}

MessengerMessageBox::~MessengerMessageBox() = default;

void MessengerMessageBox::done(int result)
{
    SaveAnswer(result);
    MessageBoxQuery::done(result);
}

void MessengerMessageBox::SaveAnswer(int button)
{
    response->answer = Messenger::Answer(request.flags, button);
}

void MessengerMessageBox::AddSerButton(const Orrin::ShowMessageParams &message)
{
    ZuRari::RawInfo info;
    info.data = message.kbData;
    info.eventCode = QString::fromStdWString(message.kbEventCode).toStdString();   // UTF-8
    info.text = message.text;
    SetSerSettings(info, message.zuRari);
    AddSpecialButton(Params::KnowledgeBase, true, false, false);
    // The one default: Enter presses the first default button it finds, which would still be
    // the request's own. (The count-down, if any, still presses the request's default.)
    QPushButton *knowledgeBase = GetButton(Params::KnowledgeBase);
    for (const ButtonPair &pair : Buttons) {
        if (QPushButton *other = GetButton(StandardButtonsType(pair.box)))
            other->setDefault(false);
    }
    // The details toggle stays last in the Tab order.
    if (auto *toggle = findChild<QWidget *>(QStringLiteral("MoreButton")))
        QWidget::setTabOrder(knowledgeBase, toggle);
}

} // namespace VelmoraQT
