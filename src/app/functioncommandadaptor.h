#pragma once

#include "application.h"

#include <functional>
#include <memory>
#include <utility>

namespace VelmoraQT {

// An ApplicationCommand over one bound callable: a function with its arguments, bound by
// value or through std::ref/std::cref.
template <typename Callable>
class FunctionCommandAdaptor : public ApplicationCommand
{
public:
    explicit FunctionCommandAdaptor(Callable callable) : callable(std::move(callable)) {}
    void run() override { callable(); }

private:
    Callable callable;
};

// Binds `function` to `arguments` (copies, unless wrapped with std::ref) into a command.
template <typename Function, typename... Arguments>
std::shared_ptr<ApplicationCommand> MakeFunctionCommand(Function &&function, Arguments &&...arguments)
{
    auto bound = std::bind(std::forward<Function>(function), std::forward<Arguments>(arguments)...);
    return std::make_shared<FunctionCommandAdaptor<decltype(bound)>>(std::move(bound));
}

} // namespace VelmoraQT
