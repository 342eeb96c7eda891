#pragma once

namespace VelmoraQT::Catalogue {

// The interface language was changed through this library: the next lookup may try to
// subscribe at once, instead of waiting out the delay after a failed subscription.
void ForgetSubscribeFailure();

} // namespace VelmoraQT::Catalogue
