#pragma once

// The product managers library, loaded by name at run time. Only the help manager is used.

namespace Brightfold::Managers {

class HelpManager
{
public:
    // Shows help for a help context number.
    virtual void ShowHelp(unsigned int context) = 0;
    // The help address; "%1" stands for the context number.
    virtual void SetAddressPattern(const char *utf8Pattern) = 0;

protected:
    ~HelpManager() = default;   // owned by the library
};

} // namespace Brightfold::Managers

extern "C" {
using Brightfold_GetHelpManager_t = Brightfold::Managers::HelpManager *(*)();
}
