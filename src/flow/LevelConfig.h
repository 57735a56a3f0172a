// A fixed per-level table of food amounts, levels 1 to 25.
#pragma once

#include <array>
#include <cstdint>
#include <map>

class LevelConfig {
public:
    LevelConfig() = delete;

    class Config {
    public:
        Config() = default;
        Config(int32_t remainingFood, std::array<int32_t, 2> maxFoodPerThrow)
            : _remainingFood(remainingFood), _maxFoodPerThrow(maxFoodPerThrow) {}
        int32_t RemainingFood() const { return _remainingFood; }
        void SetRemainingFood(int32_t value) { _remainingFood = value; }
        const std::array<int32_t, 2>& MaxFoodPerThrow() const { return _maxFoodPerThrow; }
        void SetMaxFoodPerThrow(std::array<int32_t, 2> value) { _maxFoodPerThrow = value; }

    private:
        int32_t _remainingFood = 0;
        std::array<int32_t, 2> _maxFoodPerThrow{0, 0};
    };

    // Built on first use, never changed.
    static const std::map<int32_t, Config>& LvlConfig();
    // The entry for the stored level, clamped to the table.
    static Config GetCurrentConfig();
};
