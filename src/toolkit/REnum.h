// Enumerations by name. Every game enumeration declares its member names, in declaration order,
// through a function `EnumNames(E)` found next to it (a friend inside its owner class, or a free
// function in its namespace) returning a std::array of names; member i has the value i.
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

class REnum {
public:
    REnum() = delete;

    template <class T> static constexpr std::size_t Count() { return EnumNames(T{}).size(); }

    // The member's declared name; empty for a value that is not a member.
    template <class T> static std::string Name(T value) {
        static_assert(std::is_enum_v<T>, "REnum::Name needs an enumeration");
        constexpr auto names = EnumNames(T{});
        auto index = static_cast<long long>(value);
        if (index < 0 || index >= static_cast<long long>(names.size())) return {};
        return names[static_cast<std::size_t>(index)];
    }

    // Whether the number is the value of a member of T.
    template <class T> static bool IsDefined(long long value) {
        return value >= 0 && value < static_cast<long long>(Count<T>());
    }

    // All members in declaration order.
    template <class T> static std::vector<T> Values() {
        std::vector<T> values;
        for (std::size_t i = 0; i < Count<T>(); ++i) values.push_back(static_cast<T>(i));
        return values;
    }

    // The member named exactly `value`; any other text throws std::invalid_argument naming it.
    template <class T> static T Parse(const std::string& value) {
        static_assert(std::is_enum_v<T>, "REnum::Parse needs an enumeration");
        constexpr auto names = EnumNames(T{});
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (value == names[i]) return static_cast<T>(i);
        }
        throw std::invalid_argument("'" + value + "' names no member of the enumeration");
    }

    // The same, with `defaultValue` for any text that names no member.
    template <class T> static T Parse(const std::string& value, T defaultValue) {
        try {
            return Parse<T>(value);
        } catch (const std::invalid_argument&) {
            return defaultValue;
        }
    }
};
