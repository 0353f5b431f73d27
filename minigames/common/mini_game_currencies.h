#pragma once
// The stored currencies of the reward mini-games, one row each: the reward category that pays into
// it, its stored key and default, and the names under which a controller's scene binds its four
// fields. A game lists the rows it keeps, in its loading order (the main currency, gold or coin,
// first); its frame (controller_frame.h) holds one StoredTotal per row.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/ui/text.h"

namespace MiniGameFrame {

struct Currency {
    const char* category;        // the reward category's name ("Gold")
    const char* key;             // the stored key ("totalGold")
    std::int32_t defaultTotal;   // written when the key is absent
    const char* keyField;        // the field holding the key ("goldString")
    const char* totalField;      // the in-memory total ("totalGold")
    const char* previousField;   // where the label counts up from ("previousGold")
    const char* labelField;      // the label showing the total ("totalGoldText")
};

// The purse that five games share.
inline constexpr Currency Gold{"Gold", "totalGold", 100, "goldString", "totalGold", "previousGold", "totalGoldText"};
inline constexpr Currency Energy{"Energy", "totalEnergy", 0, "energyString", "totalEnergy", "previousEnergy", "totalEnergyText"};
inline constexpr Currency Life{"Life", "totalLife", 0, "lifeString", "totalLife", "previousLife", "totalLifeText"};
inline constexpr Currency Money{"Money", "totalMoney", 0, "moneyString", "totalMoney", "previousMoney", "totalMoneyText"};
inline constexpr Currency Star{"Star", "totalStar", 0, "starString", "totalStar", "previousStar", "totalStarText"};
inline constexpr Currency Gem1{"Gem1", "totalGem1", 0, "gem1String", "totalGem1", "previousGem1", "totalGem1Text"};
inline constexpr Currency Gem2{"Gem2", "totalGem2", 0, "gem2String", "totalGem2", "previousGem2", "totalGem2Text"};
inline constexpr Currency Gem3{"Gem3", "totalGem3", 0, "gem3String", "totalGem3", "previousGem3", "totalGem3Text"};
inline constexpr Currency Gem4{"Gem4", "totalGem4", 0, "gem4String", "totalGem4", "previousGem4", "totalGem4Text"};
// The slot machine's own purse.
inline constexpr Currency Coin{"Coin", "totalCoin", 100, "coinString", "currentCoin", "previousCoin", "currentCoinsText"};
inline constexpr Currency Diamond{"Diamond", "totalDiamond", 0, "diamondString", "currentDiamond", "previousDiamond",
                                  "currentDiamondsText"};

// The purse of the prize wheel, the treasure hunt and the knife hit, in their loading order.
inline constexpr const Currency* kGoldLifeMoneyGems[] = {&Gold, &Energy, &Life, &Money, &Gem1, &Gem2, &Gem3, &Gem4};

// One stored total as a controller holds it. The key starts as the row's and is scene data after.
struct StoredTotal {
    explicit StoredTotal(const Currency& c) : currency(&c), key(c.key) {}
    const Currency* currency;
    std::string key;
    int total = 0;
    int previous = 0;
    tq::Ref<tq::Text> label;  // may be empty
};
// A game's totals in its loading order; the first is the main currency.
using Totals = std::vector<StoredTotal>;

}  // namespace MiniGameFrame
