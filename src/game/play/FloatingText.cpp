/*
 * Records the starting height and each label's alpha once, then works out every frame's position
 * and opacity from those and the age, so the fade never compounds.
 */
#include "game/play/FloatingText.h"

#include <algorithm>

#include "engine/entity.h"
#include "engine/game.h"
#include "engine/ui/label.h"
#include "engine/ui/rect.h"

namespace rb {

namespace {

// Calls `visit` with every Label on the entity and its children, in a fixed order.
template <class Visit>
void each_label(Entity& e, Visit&& visit) {
    if (Label* label = e.get_component<Label>()) visit(*label);
    for (const auto& child : e.children()) each_label(*child, visit);
}

}  // namespace

void FloatingText::start() {
    if (const Rect* rect = entity().get_component<Rect>()) start_y_ = rect->rect.y;
    each_label(entity(), [&](Label& label) { alphas_.push_back(label.color.a); });
}

void FloatingText::update() {
    age_ += game().clock().dt();
    // A lifetime of 0 or less skips the division and counts as fully lived.
    const float life = lifetime > 0.0f ? std::clamp(age_ / lifetime, 0.0f, 1.0f) : 1.0f;
    // Quick at first, slowing as it goes.
    const float eased = 1.0f - (1.0f - life) * (1.0f - life);
    // Halfway through its life eased is 0.75, so a rise of 60 has already moved the text 45.
    if (Rect* rect = entity().get_component<Rect>()) rect->rect.y = start_y_ - rise * eased;
    // Holds at 1 until life reaches 0.5, then falls evenly: 0.75 gives 0.5 and 1 gives 0.
    const float fade = std::clamp(2.0f - 2.0f * life, 0.0f, 1.0f);
    std::size_t i = 0;
    each_label(entity(), [&](Label& label) {
        if (i < alphas_.size()) label.color.a = alphas_[i] * fade;
        ++i;
    });
}

void FloatingText::describe(Describe<FloatingText>& d) {
    d.field<&FloatingText::rise>("rise");
    d.field<&FloatingText::lifetime>("lifetime");
}

}  // namespace rb
