#pragma once
// The stored currencies of the reward mini-games, each declared once under the field names the
// scenes bind. A controller takes the currencies of its key table, in its loading order, as one
// base:
//
//   class MiniGameController : public tq::Component,
//                              public MiniGameFrame::Purse<MiniGameFrame::GoldTotal, MiniGameFrame::EnergyTotal, ...>
//
// and so has goldString, totalGold, previousGold and totalGoldText (and the like for each currency)
// as its own fields, plus:
//   Totals()         the views LoadTotals and StoreAndCountUp work on; the first currency is the
//                    purse's main one (gold or coin), whose default write is flushed at once
//   TotalOf(c)       a claim's category to its in-memory total, matched by the category's name
//                    ("Gold" -> totalGold); null for None and for a name the purse does not keep
//   BindTotals(b)    registers the fields: every key, then every total, every previous value and
//                    every label, each group in the purse's order
//
// The component must stay the controller's first base: the registry reaches fields from the
// component's address.
#include <cstdint>
#include <string>

#include "engine/registry.h"
#include "engine/ui/text.h"
#include "minigames/common/mini_game_frame.h"

namespace MiniGameFrame {

// One stored currency: its category name, its key and default, and its four fields.
#define TQ_MINI_GAME_CURRENCY(Type, categoryName, keyField, key, totalField, previousField, labelField, defaultTotal)           \
    struct Type {                                                                                                               \
        static constexpr const char* kCategory = categoryName;                                                                  \
        static constexpr std::int32_t kDefault = defaultTotal;                                                                  \
        std::string keyField = key;                                                                                             \
        int totalField = 0;                                                                                                     \
        int previousField = 0;                                                                                                  \
        tq::Ref<tq::Text> labelField;                                                                                           \
        int* Value() { return &totalField; }                                                                                    \
        Total View(bool flushDefault) { return {&keyField, kDefault, &totalField, &previousField, &labelField, flushDefault}; } \
        template <typename B>                                                                                                   \
        static void BindKey(B& b) {                                                                                             \
            b.Field(#keyField, &Type::keyField);                                                                                \
        }                                                                                                                       \
        template <typename B>                                                                                                   \
        static void BindTotal(B& b) {                                                                                           \
            b.Field(#totalField, &Type::totalField);                                                                            \
        }                                                                                                                       \
        template <typename B>                                                                                                   \
        static void BindPrevious(B& b) {                                                                                        \
            b.Field(#previousField, &Type::previousField);                                                                      \
        }                                                                                                                       \
        template <typename B>                                                                                                   \
        static void BindLabel(B& b) {                                                                                           \
            b.Field(#labelField, &Type::labelField);                                                                            \
        }                                                                                                                       \
    }

// The shared gold purse of five games.
TQ_MINI_GAME_CURRENCY(GoldTotal, "Gold", goldString, "totalGold", totalGold, previousGold, totalGoldText, 100);
TQ_MINI_GAME_CURRENCY(EnergyTotal, "Energy", energyString, "totalEnergy", totalEnergy, previousEnergy, totalEnergyText, 0);
TQ_MINI_GAME_CURRENCY(LifeTotal, "Life", lifeString, "totalLife", totalLife, previousLife, totalLifeText, 0);
TQ_MINI_GAME_CURRENCY(MoneyTotal, "Money", moneyString, "totalMoney", totalMoney, previousMoney, totalMoneyText, 0);
TQ_MINI_GAME_CURRENCY(StarTotal, "Star", starString, "totalStar", totalStar, previousStar, totalStarText, 0);
TQ_MINI_GAME_CURRENCY(Gem1Total, "Gem1", gem1String, "totalGem1", totalGem1, previousGem1, totalGem1Text, 0);
TQ_MINI_GAME_CURRENCY(Gem2Total, "Gem2", gem2String, "totalGem2", totalGem2, previousGem2, totalGem2Text, 0);
TQ_MINI_GAME_CURRENCY(Gem3Total, "Gem3", gem3String, "totalGem3", totalGem3, previousGem3, totalGem3Text, 0);
TQ_MINI_GAME_CURRENCY(Gem4Total, "Gem4", gem4String, "totalGem4", totalGem4, previousGem4, totalGem4Text, 0);
// The slot machine's own purse.
TQ_MINI_GAME_CURRENCY(CoinTotal, "Coin", coinString, "totalCoin", currentCoin, previousCoin, currentCoinsText, 100);
TQ_MINI_GAME_CURRENCY(DiamondTotal, "Diamond", diamondString, "totalDiamond", currentDiamond, previousDiamond,
                      currentDiamondsText, 0);

#undef TQ_MINI_GAME_CURRENCY

template <typename... Currencies>
struct Purse : Currencies... {
    ::MiniGameFrame::Totals Totals() {
        ::MiniGameFrame::Totals out;
        bool main = true;
        ((out.push_back(static_cast<Currencies&>(*this).View(main)), main = false), ...);
        return out;
    }

    int* TotalNamed(const std::string& category) {
        int* out = nullptr;
        ((out = out == nullptr && category == Currencies::kCategory ? static_cast<Currencies&>(*this).Value() : out), ...);
        return out;
    }

    // The game's RewardEnum value to its total, through the enumeration's names (EnumNamesOf).
    template <typename Enum>
    int* TotalOf(Enum category) {
        using tq::EnumNamesOf;  // the enumeration's own overload is found next to it
        return TotalNamed(EnumName(EnumNamesOf(static_cast<Enum*>(nullptr)), static_cast<int>(category)));
    }

    template <typename T>
    static void BindTotals(tq::ClassBinder<T>& b) {
        (Currencies::BindKey(b), ...);
        (Currencies::BindTotal(b), ...);
        (Currencies::BindPrevious(b), ...);
        (Currencies::BindLabel(b), ...);
    }
};

// The purse of the games that pay gold, energy, lives, money and the four gems.
using GoldLifeMoneyGemsPurse =
    Purse<GoldTotal, EnergyTotal, LifeTotal, MoneyTotal, Gem1Total, Gem2Total, Gem3Total, Gem4Total>;

}  // namespace MiniGameFrame
