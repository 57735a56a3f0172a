// A value with a weight: the unit of weighted random choice.
#pragma once

#include <utility>

template <class T>
class ChancedPair {
public:
    ChancedPair(float weight, T value) : _weight(weight), _value(std::move(value)) {}

    float Weight() const { return _weight; }
    const T& Value() const { return _value; }

private:
    float _weight;
    T _value;
};
