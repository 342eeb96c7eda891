#include "app/unloadactions_p.h"

#include <mutex>
#include <vector>

namespace VelmoraQT {

namespace {

// Built on first registration, so it is destroyed before every static that the actions'
// first registration found already built (the sibling loaders among them).
struct UnloadActions
{
    std::mutex mutex;
    std::vector<std::function<void()>> actions;

    ~UnloadActions()
    {
        for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
            try {
                (*it)();
            } catch (...) {
                // Nothing can report a failure this late; the next action still runs.
            }
        }
    }
};

} // namespace

void AtLibraryUnload(std::function<void()> action)
{
    static UnloadActions registry;
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.actions.push_back(std::move(action));
}

} // namespace VelmoraQT
