// What the server's game and the client's game share: the price factors of
// food and drink, and the baseline objects of the network object kinds.
#pragma once

class PackedDataObject;

class GameBase {
public:
    GameBase() = default;
    virtual ~GameBase() = default;
    GameBase(const GameBase&) = delete;
    GameBase& operator=(const GameBase&) = delete;

    // The baseline object of a network object kind (0 to 15); the server game
    // keeps them, the base has none.
    virtual PackedDataObject* getBaseline(int networkObjectType);

    // The other party of a two-sided offer: 0 and 1 swap, anything else is 2.
    static int reverseSide(int side);

    float getFoodMultiplier() const { return foodMultiplier_; }
    void setFoodMultiplier(float multiplier) { foodMultiplier_ = multiplier; }
    float getDrinkMultiplier() const { return drinkMultiplier_; }
    void setDrinkMultiplier(float multiplier) { drinkMultiplier_ = multiplier; }
    // The price factor of an ItemType: the food or drink factor, 1 for the rest.
    float getItemTypeMultiplier(int itemType) const;

    int getDifficultyLevel() const { return difficultyLevel_; }
    void setDifficultyLevel(int level) { difficultyLevel_ = level; }

private:
    float foodMultiplier_ = 1.0f;
    float drinkMultiplier_ = 1.0f;
    int difficultyLevel_ = 1;
};
