#pragma once
// The pieces of a reward wheel, shared by the prize wheel and the knife hit: both lay one piece per
// reward entry around the wheel, 45 degrees apart, and dress each piece from its entry.
#include <cstddef>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/engine.h"
#include "engine/registry.h"
#include "engine/ui/text.h"
#include "minigames/common/mini_game_frame.h"

namespace MiniGameFrame {

// The fields of a wheel piece component: its background, icon and amount label, its category and
// its position on the wheel. The game's piece (Self) supplies SetValues(int pieceNo), bound here.
template <typename Self, typename Category>
class WheelPiece : public tq::Component {
public:
    tq::Ref<tq::Image> backgroundImage;
    tq::Ref<tq::Image> rewardIcon;
    tq::Ref<tq::Text> rewardAmount;
    Category rewardCategory = Category::None;
    int index = 0;

protected:
    static void BindPiece(tq::ClassBinder<Self>& b) {
        b.Field("backgroundImage", &WheelPiece::backgroundImage);
        b.Field("rewardIcon", &WheelPiece::rewardIcon);
        b.Field("rewardAmount", &WheelPiece::rewardAmount);
        b.Field("rewardCategory", &WheelPiece::rewardCategory);
        b.Field("index", &WheelPiece::index);
        b.Operation("SetValues", &Self::SetValues);
    }
};

// One copy of pieceTemplate per entry as a child of wheel, named "Piece 1" to "Piece n", at the
// wheel's centre and turned by 45 degrees per position about the world z axis; then the copy's
// Piece component dresses itself as that entry (SetValues(i)).
template <typename Piece>
void LayOutWheelPieces(tq::SceneObject& pieceTemplate, tq::SceneObject& wheel, std::size_t count) {
    tq::Engine& engine = wheel.engine();
    for (std::size_t i = 0; i < count; ++i) {
        tq::SceneObject* piece = engine.CopyObject(pieceTemplate, tq::Vec3(0, 0, 0), tq::Quat(1, 0, 0, 0), &wheel.transform());
        piece->name = "Piece " + std::to_string(i + 1);
        piece->transform().SetLocalPosition(tq::Vec3(0, 0, 0));
        piece->transform().Rotate(tq::Vec3(0, 0, 45.0f * static_cast<float>(i)), true);
        if (auto* p = piece->ComponentOn<Piece>()) p->SetValues(static_cast<int>(i));
    }
}

// Dresses a piece as its entry: with custom backgrounds a white tint and the background of its
// position, otherwise the entry's colour and picture; the entry's category and amount; and the icon
// of every category-icon record of that category, in list order (the last match wins), shown on the
// piece and kept in the entry for the header and the popup.
template <typename Piece, typename Entry, typename CategoryIcon>
void DressWheelPiece(Piece& piece, Entry& entry, int position, bool useCustomBackgrounds,
                     const std::vector<std::string>& customBackgrounds, const std::vector<CategoryIcon>& categoryIcons) {
    if (piece.backgroundImage) {
        if (useCustomBackgrounds) {
            piece.backgroundImage->color = tq::Color{1, 1, 1, 1};
            if (const std::string* bg = EntryAt(customBackgrounds, position)) piece.backgroundImage->sprite = *bg;
        } else {
            piece.backgroundImage->color = entry.backgroundColor;
            piece.backgroundImage->sprite = entry.backgroundSprite;
        }
    }
    piece.rewardCategory = entry.rewardCategory;
    if (piece.rewardAmount) piece.rewardAmount->SetText(std::to_string(entry.rewardAmount));
    for (const auto& record : categoryIcons) {
        if (record.category != piece.rewardCategory) continue;
        if (piece.rewardIcon) piece.rewardIcon->sprite = record.rewardIcon;
        entry.rewardIcon = record.rewardIcon;
    }
}

}  // namespace MiniGameFrame
