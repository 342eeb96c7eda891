#pragma once

#include "dialogs/messageboxquery.h"
#include "dialogs/messageboxqueryparams.h"
#include "uikit_ext_export.h"

#include "orrin/messageparams.h"

#include <cstdint>

namespace VelmoraQT {

// The box UIMessenger shows for a message request: a MessageBoxQuery built from the request
// (Messenger::ToParams) that writes the user's answer into a response as a request button
// bit. Buttons show in the box's bit order; Enter presses the request's default button, or
// the knowledge-base button when the request asks for knowledge-base support (that button
// opens the request's knowledge-base address and leaves the box open). Esc and the window's
// close button answer the request's rejection answer (Messenger::RejectionAnswer).
//
// GUI thread only. The response is filled by address: it must outlive the box's answers.
class UIKIT_EXT_EXPORT MessengerMessageBox : public MessageBoxQuery
{
    Q_OBJECT
public:
    MessengerMessageBox(const Orrin::ShowMessageParams &request, Orrin::ResponseParams &response, QWidget *parent);
    ~MessengerMessageBox() override;

    // Records the answer for `result` (a StandardButtonsType value; 0 for Esc or the close
    // button), then ends the box.
    void done(int result) override;

protected:
    // Records the answer for `button` without ending the box.
    void SaveAnswer(int button);

private:
    // The knowledge-base query and address for the KnowledgeBase button, and the button
    // itself, last on the right, as the default.
    void AddSerButton(const Orrin::ShowMessageParams &request);

    Orrin::ShowMessageParams request;
    Orrin::ResponseParams *response;
};

// How a message request becomes a box and an answer becomes a request bit.
namespace Messenger {

// The box a request describes: kind (Error over Warning over Question, else Information),
// title, text and description, the buttons of its button bits, its default button, the
// count-down when MessageFlags::Countdown is set ("countdown_interval" in decimal seconds;
// 0 when absent or not a number), the knowledge-base paragraph when
// MessageFlags::KnowledgeBase is set, and the captions of User1 to User4 from the
// TAB-separated userButtonTexts (U+2382 marks a mnemonic, as in catalogue captions).
UIKIT_EXT_EXPORT MessageBoxQueryParams ToParams(const Orrin::ShowMessageParams &request);

// The box's button (a StandardButtonsType value) of one request button bit; 0 for any other bit.
UIKIT_EXT_EXPORT unsigned int BoxButton(std::uint32_t requestBit);
// The request button bit of a box's button; 0 for any other value.
UIKIT_EXT_EXPORT std::uint32_t RequestBit(unsigned int boxButton);

// The request bit of the default button: of the buttons present, counted in the order Ok,
// Yes, Quit, Reboot, Retry, Ignore, IgnoreAll, No, Cancel, Shutdown, User1 to User4, the one
// at the index of bits 20 and 21. 0 when fewer buttons are present.
UIKIT_EXT_EXPORT std::uint32_t DefaultButton(std::uint32_t flags);
// What closing the box without a button answers: Cancel if present, else No, else Quit,
// else the default button (0 when there is none).
UIKIT_EXT_EXPORT std::uint32_t RejectionAnswer(std::uint32_t flags);
// The answer for a box that ended with `boxButton`: its request bit, or the rejection
// answer for 0 and for any value that is no button of the vocabulary.
UIKIT_EXT_EXPORT std::uint32_t Answer(std::uint32_t flags, int boxButton);

} // namespace Messenger

} // namespace VelmoraQT
