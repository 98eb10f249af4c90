#pragma once
// TChangeHooks: the one way a store tells its windows that it changed. A window hooks itself in when it
// is activated and unhooks with the token when it is destroyed:
//     const int token = OrdManager->ChangeHooks.Add([this](int code) { Refill(code); });
//     OrdManager->ChangeHooks.Remove(token);
// The store calls Notify once per message or batch it took in, never per item.
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

template <class... TArgs>
class TChangeHooks
{
public:
    using THook = std::function<void(TArgs...)>;

    // Answers the token that removes the hook again.
    int Add(THook hook)
    {
        const int token = FNextToken++;
        FHooks.emplace_back(token, std::move(hook));
        return token;
    }
    void Remove(int token)
    {
        FHooks.erase(std::remove_if(FHooks.begin(), FHooks.end(), [token](const auto& h) { return h.first == token; }),
                     FHooks.end());
    }
    bool IsEmpty() const { return FHooks.empty(); }
    int Count() const { return static_cast<int>(FHooks.size()); }

    void Notify(TArgs... args) const
    {
        if (FHooks.empty())
            return;
        // A copy: a window may unhook itself, or hook another, while it is being told.
        const auto hooks = FHooks;
        for (const auto& h : hooks)
            if (h.second)
                h.second(args...);
    }

private:
    std::vector<std::pair<int, THook>> FHooks;
    int FNextToken = 1;
};
