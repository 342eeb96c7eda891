#pragma once

#include <cstdint>

namespace VelmoraQT {

// Identifies a message of the catalogue: the byte position of the message's slot inside
// every catalogue block (the first message has position 8). The constants are generated
// from the message source into messages.h (namespace VelmoraQT::Msg).
enum class MessageId : std::uint32_t {};

} // namespace VelmoraQT
