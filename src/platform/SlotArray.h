#pragma once
// TSlotArray: a fixed number of records, like std::array, whose storage is made at its first use. The stores
// keep hundreds of empty records for orders, trades or messages that most sessions never fill; made at start,
// every one of them is written (their members are cleared) and costs memory before the window shows.
#include <array>
#include <cstddef>
#include <memory>

template <class T, std::size_t N>
class TSlotArray
{
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    TSlotArray() = default;
    TSlotArray(const TSlotArray& other)
        : FItems(other.FItems ? std::make_unique<std::array<T, N>>(*other.FItems) : nullptr)
    {
    }
    TSlotArray& operator=(const TSlotArray& other)
    {
        if (this != &other)
            FItems = other.FItems ? std::make_unique<std::array<T, N>>(*other.FItems) : nullptr;
        return *this;
    }
    TSlotArray(TSlotArray&&) noexcept = default;
    TSlotArray& operator=(TSlotArray&&) noexcept = default;

    static constexpr std::size_t size() { return N; }
    bool IsMade() const { return FItems != nullptr; }
    T& operator[](std::size_t i) { return Items()[i]; }
    const T& operator[](std::size_t i) const { return Items()[i]; }
    T* data() { return Items().data(); }
    const T* data() const { return Items().data(); }
    T* begin() { return data(); }
    T* end() { return data() + N; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + N; }
    void fill(const T& value) { Items().fill(value); }

private:
    // Reading an unmade array makes it too: its records are the cleared ones a reader expects.
    std::array<T, N>& Items() const
    {
        if (!FItems)
            FItems = std::make_unique<std::array<T, N>>();
        return *FItems;
    }

    mutable std::unique_ptr<std::array<T, N>> FItems;
};
