#include "kits/shooter/damage_receiver.h"

#include "engine/audio/audio_source.h"
#include "engine/entity.h"

namespace rb {

void DamageReceiver::wake() { audio_ = entity().get_component<AudioSource>(); }

void DamageReceiver::Damage(const DamageRecord& record) {
    health -= record.amount;
    if (health <= 0.0f && !killed_) {
        killed_ = true;
        Die();
    }
}

void DamageReceiver::Die() {
    if (AudioSource* source = audio(); source && !death_sound.empty()) source->play_once(death_sound);
}

void DamageReceiver::describe(Describe<DamageReceiver>& d) {
    d.field<&DamageReceiver::health>("health");
    d.field<&DamageReceiver::death_sound>("death_sound");
}

namespace {

// The entity whose receivers a hit on `hit` reaches, or null when neither it nor an ancestor has one.
Entity* receiving_entity(Entity& hit) {
    for (Entity* e = &hit; e; e = e->parent())
        for (const auto& c : e->components())
            if (dynamic_cast<DamageReceiver*>(c.get())) return e;
    return nullptr;
}

template <class Send>
int send_to_receivers(Entity& hit, Send send) {
    Entity* target = receiving_entity(hit);
    if (!target) return 0;
    // By index, not by iterator: a receiver may add components to its entity while it takes the hit.
    int reached = 0;
    for (std::size_t i = 0; i < target->components().size(); ++i) {
        if (auto* receiver = dynamic_cast<DamageReceiver*>(target->components()[i].get())) {
            send(*receiver);
            ++reached;
        }
    }
    return reached;
}

}  // namespace

int deliver_hit(Entity& hit, const DamageRecord& record) {
    return send_to_receivers(hit, [&](DamageReceiver& r) { r.Damage(record); });
}

int deliver_kill(Entity& hit) {
    return send_to_receivers(hit, [](DamageReceiver& r) { r.Die(); });
}

}  // namespace rb
