#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/anim/animation_step.h"
#include "engine/entity.h"
#include "engine/field_json.h"
#include "engine/game.h"

namespace rb {

using nlohmann::json;

namespace {

// Reads the keys of one record, each fault at its own pointer.
class Reader {
public:
    // Keeps references to the value and the fault list, so both must outlive the reader. The
    // prefix is the pointer of a nested record such as /events/2.
    Reader(const json& v, FieldFaults& faults, std::string prefix = "") : v_(v), faults_(faults), prefix_(std::move(prefix)) {}

    // False means the value is not an object and nothing can be read from it. Unknown keys are
    // reported but still give true, so the known keys are read and their faults show up in the
    // same pass.
    bool object(std::initializer_list<std::string_view> keys, const char* what) {
        if (!v_.is_object()) {
            fault("", std::string("expected ") + what + ", got " + json_kind(v_));
            return false;
        }
        for (const auto& [key, value] : v_.items())
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
                std::string names;
                for (std::string_view k : keys) names += (names.empty() ? "" : ", ") + std::string(k);
                fault("/" + key, "unknown key \"" + key + "\" (expected one of: " + names + ")");
            }
        return true;
    }
    bool has(const char* key) const { return v_.contains(key); }
    // The const operator[] of the JSON library requires the key to exist, so callers ask has()
    // first.
    const json& at(const char* key) const { return v_[key]; }

    // On a missing or wrong value `out` keeps what it held. A missing key is reported at the
    // record itself, as there is no key to point at.
    void string(const char* key, std::string& out, bool required) {
        auto it = v_.find(key);
        if (it == v_.end()) {
            if (required) fault("", std::string("needs \"") + key + "\" as a string");
            return;
        }
        if (it->is_string()) out = it->get<std::string>();
        else fault(std::string("/") + key, std::string("expected a string, got ") + json_kind(*it));
    }
    void boolean(const char* key, bool& out) {
        auto it = v_.find(key);
        if (it == v_.end()) return;
        if (it->is_boolean()) out = it->get<bool>();
        else fault(std::string("/") + key, std::string("expected true or false, got ") + json_kind(*it));
    }
    // A number a float holds, not below `minimum`.
    bool number(const char* key, float& out, float minimum, bool required) {
        // The result tells whether `out` was written: an absent optional key gives false without a
        // fault, so callers that treat absence as fine test has() first.
        auto it = v_.find(key);
        if (it == v_.end()) {
            if (required) fault("", std::string("needs \"") + key + "\" as a number");
            return false;
        }
        return number_value(*it, std::string("/") + key, out, minimum);
    }
    bool number_value(const json& x, const std::string& where, float& out, float minimum) {
        // The range is checked as a double before narrowing: 1e39 is a valid JSON number but lies
        // above the largest float, about 3.4e38. The type test comes first because get<double>()
        // throws on a value that is not a number.
        if (!x.is_number() || std::abs(x.get<double>()) > static_cast<double>(std::numeric_limits<float>::max())) {
            fault(where, std::string("expected a number, got ") + (x.is_number() ? x.dump() + ", out of float range" : json_kind(x)));
            return false;
        }
        if (x.get<double>() < static_cast<double>(minimum)) {
            fault(where, "expected a number of at least " + json(minimum).dump() + ", got " + x.dump());
            return false;
        }
        out = x.get<float>();
        return true;
    }
    void vec3(const char* key, glm::vec3& out) {
        auto it = v_.find(key);
        if (it == v_.end()) return;
        if (!it->is_array() || it->size() != 3) {
            fault(std::string("/") + key, std::string("expected [x, y, z], got ") + json_kind(*it));
            return;
        }
        // Stops at the first bad component, and the ones before it are already written: [1, "a",
        // 3] leaves x at 1 and reports the fault at index 1.
        for (int i = 0; i < 3; ++i)
            if (!number_value((*it)[static_cast<std::size_t>(i)], std::string("/") + key + "/" + std::to_string(i), out[i],
                              -std::numeric_limits<float>::max()))
                return;
    }
    // Joins prefix and pointer, so "/time" in the reader for the third event becomes
    // /events/2/time. An empty pointer names the record itself.
    void fault(const std::string& pointer, std::string message) { faults_.push_back({prefix_ + pointer, std::move(message)}); }

private:
    const json& v_;
    FieldFaults& faults_;
    std::string prefix_;
};

// A blend of two rotations at an even turning speed, the short way round (glm's slerp takes the
// short way and blends straight when the two are all but equal).
glm::quat blend(const glm::quat& a, const glm::quat& b, float w) { return glm::slerp(a, b, w); }

// These are the same words AnimParameter::read_json accepts; to_json writes them and the messages
// of resolve() quote them, so the two lists must change together.
const char* type_word(AnimParamType t) {
    switch (t) {
        case AnimParamType::boolean: return "bool";
        case AnimParamType::number: return "float";
        case AnimParamType::integer: return "int";
        case AnimParamType::trigger: return "trigger";
    }
    return "bool";
}

constexpr const char* track_expected = "{ \"part\": PATH, \"keys\": [ { \"time\", \"position\", \"rotation\" } ] }";
constexpr const char* key_expected = "{ \"time\", \"position\": [x, y, z], \"rotation\": [x, y, z] in degrees }";

// A state's tracks: each names a part and gives its keys in time order within the state.
void read_tracks(AnimState& s, const json& tracks, bool length_ok, FieldFaults& faults) {
    if (!tracks.is_array()) {
        faults.push_back({"/tracks", std::string("expected a list of ") + track_expected + ", got " + json_kind(tracks)});
        return;
    }
    s.tracks.assign(tracks.size(), AnimTrack{});
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const std::string at = "/tracks/" + std::to_string(i);
        Reader t(tracks[i], faults, at);
        if (!t.object({"part", "keys"}, track_expected)) continue;
        AnimTrack& track = s.tracks[i];
        t.string("part", track.part, true);
        if (t.has("part") && t.at("part").is_string() && track.part.empty()) t.fault("/part", "a part's path may not be empty");
        for (std::size_t j = 0; j < i; ++j)
            if (!track.part.empty() && s.tracks[j].part == track.part)
                t.fault("/part", "a second track for \"" + track.part + "\" in this state");
        if (!t.has("keys") || !t.at("keys").is_array() || t.at("keys").empty()) {
            t.fault(t.has("keys") ? "/keys" : "", std::string("needs \"keys\" as a list of at least one ") + key_expected);
            continue;
        }
        const json& keys = t.at("keys");
        track.keys.assign(keys.size(), AnimKey{});
        for (std::size_t k = 0; k < keys.size(); ++k) {
            Reader e(keys[k], faults, at + "/keys/" + std::to_string(k));
            if (!e.object({"time", "position", "rotation"}, key_expected)) continue;
            AnimKey& key = track.keys[k];
            if (e.number("time", key.time, 0.0f, true)) {
                if (length_ok && key.time > s.length)
                    e.fault("/time", "the key at " + json(key.time).dump() + " s lies past the state's length (" + json(s.length).dump() + " s)");
                else if (k > 0 && key.time < track.keys[k - 1].time)
                    e.fault("/time", "keys go in time order: " + json(key.time).dump() + " s comes after " +
                                         json(track.keys[k - 1].time).dump() + " s");
            }
            key.has_position = e.has("position");
            key.has_rotation = e.has("rotation");
            e.vec3("position", key.position);
            e.vec3("rotation", key.euler);
            key.rotation = Transform::euler_to_quat(key.euler);
        }
    }
}

// The pose of `track` at `time` [s within the state's keys]: between two keys a straight
// blend, past the last key of a looping state a blend back into its first (over the pass's
// end), outside the keys of a state that does not loop the nearest key.
void sample(const AnimTrack& track, const AnimState& state, double time, const glm::vec3& rest_position,
            const glm::quat& rest_rotation, glm::vec3& position, glm::quat& rotation) {
    const std::vector<AnimKey>& keys = track.keys;
    if (keys.empty()) return;  // a track built in code without keys: the rest pose
    const AnimKey* a = &keys.front();
    const AnimKey* b = a;
    double weight = 0.0;
    if (time >= keys.back().time || time < keys.front().time) {
        a = &keys.back();
        b = &keys.front();
        // The wrap of a looping state: from the last key to the first one of the next pass.
        const double gap = state.loop ? keys.front().time + state.length - keys.back().time : 0.0;
        if (gap > 0.0) {
            const double since = time >= keys.back().time ? time - keys.back().time : time + state.length - keys.back().time;
            weight = std::clamp(since / gap, 0.0, 1.0);
        } else if (time < keys.front().time) {
            a = b;
        }
    } else {
        for (std::size_t k = 1; k < keys.size(); ++k)
            if (time < keys[k].time) {
                a = &keys[k - 1];
                b = &keys[k];
                const double span = static_cast<double>(b->time) - a->time;
                weight = span > 0.0 ? (time - a->time) / span : 1.0;
                break;
            }
    }
    const float w = static_cast<float>(weight);
    const glm::vec3 pa = a->has_position ? a->position : rest_position;
    const glm::vec3 pb = b->has_position ? b->position : rest_position;
    const glm::quat ra = a->has_rotation ? a->rotation : rest_rotation;
    const glm::quat rb = b->has_rotation ? b->rotation : rest_rotation;
    position = pa + (pb - pa) * w;
    rotation = blend(ra, rb, w);
}

}  // namespace

// --- reading the scene fields ---

void AnimParameter::read_json(AnimParameter& p, const json& v, FieldFaults& faults) {
    Reader r(v, faults);
    if (!r.object({"name", "type", "value"}, expected)) return;
    r.string("name", p.name, true);
    std::string type;
    r.string("type", type, true);
    if (type == "bool") p.type = AnimParamType::boolean;
    else if (type == "float") p.type = AnimParamType::number;
    else if (type == "int") p.type = AnimParamType::integer;
    else if (type == "trigger") p.type = AnimParamType::trigger;
    else {
        // A missing type or one that is not a string was already reported by the call above; this
        // adds a fault for a string that names no type. Without a type there is no telling how to
        // read the value, so reading ends here.
        if (r.has("type") && r.at("type").is_string())
            r.fault("/type", "unknown parameter type \"" + type + "\" (expected bool, float, int or trigger)");
        return;
    }
    if (!r.has("value")) return;
    const json& value = r.at("value");
    switch (p.type) {
        case AnimParamType::boolean:
            r.boolean("value", p.flag);
            break;
        case AnimParamType::trigger:
            if (value != json(false)) r.fault("/value", "a trigger starts clear: give false or leave \"value\" out");
            break;
        case AnimParamType::number:
            r.number("value", p.number, -std::numeric_limits<float>::max(), false);
            break;
        case AnimParamType::integer:
            // The JSON library keeps 3.0 as a floating-point number, so it is refused here while 3
            // is taken. The value is compared as 64 bits before narrowing: 2147483648 is one past
            // the int32 limit and gets a fault.
            if (!value.is_number_integer() || value.get<std::int64_t>() < std::numeric_limits<std::int32_t>::min() ||
                value.get<std::int64_t>() > std::numeric_limits<std::int32_t>::max())
                r.fault("/value", std::string("expected an integer (int32), got ") + (value.is_number() ? value.dump() : json_kind(value)));
            else p.integer = static_cast<std::int32_t>(value.get<std::int64_t>());
            break;
    }
}

void AnimParameter::to_json(const AnimParameter& p, json& out) {
    out = {{"name", p.name}, {"type", type_word(p.type)}};
    // Writes the one member that the type uses; what the other members hold is dropped.
    switch (p.type) {
        case AnimParamType::boolean:
        case AnimParamType::trigger: out["value"] = p.flag; break;
        case AnimParamType::number: out["value"] = p.number; break;
        case AnimParamType::integer: out["value"] = p.integer; break;
    }
}

void AnimState::read_json(AnimState& s, const json& v, FieldFaults& faults) {
    Reader r(v, faults);
    if (!r.object({"name", "length", "loop", "speed", "root_motion", "events", "tracks"}, expected)) return;
    r.string("name", s.name, true);
    const bool length_ok = !r.has("length") || r.number("length", s.length, 0.0f, false);
    r.boolean("loop", s.loop);
    r.number("speed", s.speed, 0.0f, false);
    r.vec3("root_motion", s.root_motion);
    // A state far shorter than a frame would pass thousands of times in every step; one of no
    // length that loops, without end.
    const std::string least = "at least 0.001 s, got " + (r.has("length") ? r.at("length").dump() : std::string("none"));
    static_assert(AnimState::min_length == 0.001f, "the message names the least length");
    if (length_ok && s.loop && s.length < AnimState::min_length)
        r.fault(r.has("length") ? "/length" : "", "a looping state needs a length of " + least);
    else if (length_ok && s.length > 0.0f && s.length < AnimState::min_length)
        r.fault("/length", "a state's length is 0 or " + least);
    if (r.has("tracks")) read_tracks(s, r.at("tracks"), length_ok, faults);
    if (!r.has("events")) return;
    const json& events = r.at("events");
    if (!events.is_array()) {
        r.fault("/events", std::string("expected a list of { \"time\", \"component\", \"handler\" }, got ") + json_kind(events));
        return;
    }
    s.events.assign(events.size(), AnimEvent{});
    for (std::size_t i = 0; i < events.size(); ++i) {
        Reader e(events[i], faults, "/events/" + std::to_string(i));
        if (!e.object({"time", "component", "handler"}, "{ \"time\", \"component\", \"handler\" }")) continue;
        AnimEvent& event = s.events[i];
        if (e.number("time", event.time, 0.0f, true) && length_ok && event.time > s.length)
            e.fault("/time", "the event at " + json(event.time).dump() + " s lies past the state's length (" +
                                 json(s.length).dump() + " s) and would never run");
        e.string("component", event.component, true);
        e.string("handler", event.handler, true);
    }
}

void AnimState::to_json(const AnimState& s, json& out) {
    json events = json::array();
    for (const AnimEvent& e : s.events) events.push_back({{"time", e.time}, {"component", e.component}, {"handler", e.handler}});
    json tracks = json::array();
    for (const AnimTrack& t : s.tracks) {
        json keys = json::array();
        for (const AnimKey& k : t.keys) {
            json key = {{"time", k.time}};
            if (k.has_position) key["position"] = {k.position.x, k.position.y, k.position.z};
            if (k.has_rotation) key["rotation"] = {k.euler.x, k.euler.y, k.euler.z};
            keys.push_back(key);
        }
        tracks.push_back({{"part", t.part}, {"keys", keys}});
    }
    out = {{"name", s.name},
           {"length", s.length},
           {"loop", s.loop},
           {"speed", s.speed},
           {"root_motion", {s.root_motion.x, s.root_motion.y, s.root_motion.z}},
           {"events", events},
           {"tracks", tracks}};
}

double AnimState::track_time(double time) const {
    if (length <= 0.0f) return 0.0;
    const double l = length;
    if (!loop) return std::clamp(time, 0.0, l);
    const double wrapped = std::fmod(time, l);
    return wrapped < 0.0 ? wrapped + l : wrapped;
}

void AnimTransition::read_json(AnimTransition& t, const json& v, FieldFaults& faults) {
    Reader r(v, faults);
    if (!r.object({"from", "to", "when", "exit_time", "fade"}, expected)) return;
    r.string("from", t.from, true);
    r.string("to", t.to, true);
    r.number("fade", t.fade, 0.0f, false);
    if (r.has("exit_time") && !r.at("exit_time").is_null()) t.has_exit_time = r.number("exit_time", t.exit_time, 0.0f, false);
    if (!r.has("when")) return;
    const json& when = r.at("when");
    if (!when.is_array()) {
        r.fault("/when", std::string("expected a list of conditions, got ") + json_kind(when));
        return;
    }
    t.when.assign(when.size(), AnimCondition{});
    for (std::size_t i = 0; i < when.size(); ++i) {
        Reader c(when[i], faults, "/when/" + std::to_string(i));
        if (!c.object({"param", "is", "greater", "less"}, "{ \"param\", \"is\": true/false } or { \"param\" } or { \"param\", \"greater\"|\"less\": N }"))
            continue;
        AnimCondition& condition = t.when[i];
        c.string("param", condition.param, true);
        const int tests = c.has("is") + c.has("greater") + c.has("less");
        if (tests > 1) {
            c.fault("", "a condition tests one of \"is\", \"greater\" or \"less\"");
            continue;
        }
        if (c.has("is")) {
            bool is = true;
            c.boolean("is", is);
            condition.test = is ? AnimCondition::Test::is_true : AnimCondition::Test::is_false;
        } else if (c.has("greater") || c.has("less")) {
            const bool greater = c.has("greater");
            condition.test = greater ? AnimCondition::Test::greater : AnimCondition::Test::less;
            c.number(greater ? "greater" : "less", condition.threshold, -std::numeric_limits<float>::max(), false);
        } else {
            condition.test = AnimCondition::Test::trigger;
        }
    }
}

void AnimTransition::to_json(const AnimTransition& t, json& out) {
    json when = json::array();
    for (const AnimCondition& c : t.when) {
        json one = {{"param", c.param}};
        switch (c.test) {
            case AnimCondition::Test::is_true: one["is"] = true; break;
            case AnimCondition::Test::is_false: one["is"] = false; break;
            case AnimCondition::Test::greater: one["greater"] = c.threshold; break;
            case AnimCondition::Test::less: one["less"] = c.threshold; break;
            case AnimCondition::Test::trigger: break;
        }
        when.push_back(one);
    }
    out = {{"from", t.from},
           {"to", t.to},
           {"when", when},
           {"exit_time", t.has_exit_time ? json(t.exit_time) : json(nullptr)},
           {"fade", t.fade}};
}

void Animator::describe(Describe<Animator>& d) {
    // These names are also the first part of the pointers that resolve() puts in its faults, so
    // renaming a field means changing both.
    d.field<&Animator::parameters>("parameters");
    d.field<&Animator::states>("states");
    d.field<&Animator::transitions>("transitions");
    d.field<&Animator::default_state>("default_state");
    d.field<&Animator::apply_root_motion>("apply_root_motion");
}

// --- names, checked when the scene is read ---

void Animator::check(SceneCheck& check) {
    // Resolving looks for event targets on the entity, so its components must already be there
    // when this runs. The indices found are kept, and wake() does not look them up again if there
    // were no faults.
    std::vector<Fault> faults;
    resolve(check.registry(), faults);
    for (Fault& f : faults) check.error(f.pointer, std::move(f.message));
}

void Animator::resolve(const Registry& registry, std::vector<Fault>& faults) {
    auto names_of_states = [&] {
        std::string out;
        for (const AnimState& s : states) out += (out.empty() ? "" : ", ") + s.name;
        return out.empty() ? std::string(" (there are no states)") : " (states: " + out + ")";
    };
    for (std::size_t i = 0; i < parameters.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (parameters[j].name == parameters[i].name)
                faults.push_back({"/parameters/" + std::to_string(i) + "/name", "a second parameter named \"" + parameters[i].name + "\""});
    for (std::size_t i = 0; i < states.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j)
            if (states[j].name == states[i].name)
                faults.push_back({"/states/" + std::to_string(i) + "/name", "a second state named \"" + states[i].name + "\""});
        if (states[i].name == "any")
            faults.push_back({"/states/" + std::to_string(i) + "/name", "\"any\" names every state in a transition: choose another name"});
    }
    if (!default_state.empty() && state_index(default_state) < 0)
        faults.push_back({"/default_state", "no state named \"" + default_state + "\"" + names_of_states()});

    for (std::size_t i = 0; i < transitions.size(); ++i) {
        AnimTransition& t = transitions[i];
        const std::string at = "/transitions/" + std::to_string(i);
        t.from_index = t.from == "any" ? AnimTransition::any : state_index(t.from);
        if (t.from != "any" && t.from_index < 0) {
            t.from_index = AnimTransition::unknown;
            faults.push_back({at + "/from", "no state named \"" + t.from + "\"" + names_of_states()});
        }
        t.to_index = state_index(t.to);
        if (t.to_index < 0) faults.push_back({at + "/to", "no state named \"" + t.to + "\"" + names_of_states()});
        for (std::size_t k = 0; k < t.when.size(); ++k) {
            AnimCondition& c = t.when[k];
            const std::string where = at + "/when/" + std::to_string(k);
            c.param_index = parameter_index(c.param);
            if (c.param_index < 0) {
                std::string names;
                for (const AnimParameter& p : parameters) names += (names.empty() ? "" : ", ") + p.name;
                faults.push_back({where + "/param", "no parameter named \"" + c.param + "\"" +
                                                        (names.empty() ? " (there are no parameters)" : " (parameters: " + names + ")")});
                continue;
            }
            const AnimParamType type = parameters[static_cast<std::size_t>(c.param_index)].type;
            const bool fits = c.test == AnimCondition::Test::trigger ? type == AnimParamType::trigger
                              : c.test == AnimCondition::Test::is_true || c.test == AnimCondition::Test::is_false
                                  ? type == AnimParamType::boolean
                                  : type == AnimParamType::number || type == AnimParamType::integer;
            if (!fits) {
                const char* wanted = c.test == AnimCondition::Test::trigger ? "a trigger (test a bool with \"is\")"
                                     : c.test == AnimCondition::Test::is_true || c.test == AnimCondition::Test::is_false
                                         ? "a bool"
                                         : "a float or an int";
                faults.push_back({where, "\"" + c.param + "\" is a " + type_word(type) + " parameter; this test needs " + wanted});
            }
        }
    }

    for (std::size_t i = 0; i < states.size(); ++i) {
        for (std::size_t k = 0; k < states[i].events.size(); ++k) {
            AnimEvent& e = states[i].events[k];
            const std::string where = "/states/" + std::to_string(i) + "/events/" + std::to_string(k);
            e.target_type = registry.find(e.component);
            e.target_handler = nullptr;
            if (!e.target_type) {
                faults.push_back({where + "/component", "unknown component type \"" + e.component + "\""});
                continue;
            }
            const HandlerInfo* h = e.target_type->handler(e.handler);
            if (!h || h->takes_int) {
                std::string names;
                for (const HandlerInfo& info : e.target_type->handlers)
                    if (!info.takes_int) names += (names.empty() ? "" : ", ") + info.name;
                faults.push_back({where + "/handler", e.component + " has no handler \"" + e.handler + "\" without argument" +
                                                          (names.empty() ? std::string(" (it has none)") : " (handlers: " + names + ")")});
                continue;
            }
            if (!entity().get_component(*e.target_type)) {
                faults.push_back({where + "/component", "the animator's entity has no " + e.component});
                continue;
            }
            e.target_handler = h;
        }
        // Events run in time order; ones at the same time keep the order the scene gives.
        std::stable_sort(states[i].events.begin(), states[i].events.end(),
                         [](const AnimEvent& a, const AnimEvent& b) { return a.time < b.time; });
    }
    // The parts: one entry per path, whichever states track it.
    parts_.clear();
    for (std::size_t i = 0; i < states.size(); ++i)
        for (std::size_t k = 0; k < states[i].tracks.size(); ++k) {
            AnimTrack& t = states[i].tracks[k];
            t.part_index = -1;
            if (t.keys.empty()) continue;
            if (!find_path(entity().children(), t.part)) {
                faults.push_back({"/states/" + std::to_string(i) + "/tracks/" + std::to_string(k) + "/part",
                                  "no part \"" + t.part + "\" under " + entity().name()});
                continue;
            }
            auto same = std::find_if(parts_.begin(), parts_.end(), [&](const Part& p) { return p.path == t.part; });
            t.part_index = static_cast<int>(same - parts_.begin());
            if (same == parts_.end()) parts_.push_back({t.part, nullptr, glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f)});
        }
    for (AnimState& state : states) {
        state.part_tracks.assign(parts_.size(), -1);
        for (std::size_t k = 0; k < state.tracks.size(); ++k)
            if (state.tracks[k].part_index >= 0) state.part_tracks[static_cast<std::size_t>(state.tracks[k].part_index)] = static_cast<int>(k);
    }
    parts_found_at_ = 0;
    resolved_ = faults.empty();
}

void Animator::find_parts() {
    for (Part& part : parts_) {
        Entity* found = find_path(entity().children(), part.path);
        if (found == part.entity.get()) continue;
        part.entity = found;
        if (found) {
            part.rest_position = found->transform().local_position();
            part.rest_rotation = found->transform().local_rotation();
        }
    }
    parts_found_at_ = SceneChanges::stamp(ChangeScope::shape);
}

void Animator::pose_parts() {
    if (parts_.empty() || current_ < 0) return;
    // A part added, removed or moved since the last look: the paths are looked up again.
    if (SceneChanges::stamp(ChangeScope::shape) != parts_found_at_) find_parts();
    const AnimState& state = states[static_cast<std::size_t>(current_)];
    const AnimState* from = fade_from_ >= 0 ? &states[static_cast<std::size_t>(fade_from_)] : nullptr;
    // States changed in code since the names were looked up: their tracks are not matched to
    // the parts, so nothing is posed rather than a part read past the end of the list.
    if (state.part_tracks.size() != parts_.size() || (from && from->part_tracks.size() != parts_.size())) {
        if (!warned_parts_) warn("its states changed after their parts were looked up: the parts stand still");
        warned_parts_ = true;
        return;
    }
    const double time = state.track_time(time_);
    const double from_time = from ? from->track_time(fade_from_time_) : 0.0;
    const float weight = fade_weight();
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        Part& part = parts_[i];
        Entity* e = part.entity.get();
        if (!e) continue;
        glm::vec3 position = part.rest_position;
        glm::quat rotation = part.rest_rotation;
        if (const int k = state.part_tracks[i]; k >= 0)
            sample(state.tracks[static_cast<std::size_t>(k)], state, time, part.rest_position, part.rest_rotation, position, rotation);
        if (from) {
            glm::vec3 from_position = part.rest_position;
            glm::quat from_rotation = part.rest_rotation;
            if (const int k = from->part_tracks[i]; k >= 0)
                sample(from->tracks[static_cast<std::size_t>(k)], *from, from_time, part.rest_position, part.rest_rotation,
                       from_position, from_rotation);
            position = from_position + (position - from_position) * weight;
            rotation = blend(from_rotation, rotation, weight);
        }
        // A pose that did not change is not set again: its version, which caches compare, stays.
        Transform& t = e->transform();
        if (t.local_position() != position) t.set_local_position(position);
        if (t.local_rotation() != rotation) t.set_local_rotation(rotation);
    }
}

float Animator::fade_weight() const {
    if (fade_from_ < 0 || fade_length_ <= 0.0f) return 1.0f;
    return std::clamp(fade_elapsed_ / fade_length_, 0.0f, 1.0f);
}

// --- running ---

// Outside a running scene (an entity still being built) there is no log to write to.
void Animator::warn(const std::string& message) const {
    if (entity().scenes()) game().log().warning("Animator on " + entity().name() + ": " + message);
}

void Animator::wake() {
    if (!resolved_) {
        // Built in code rather than read from a scene: the names are looked up now.
        std::vector<Fault> faults;
        resolve(game().registry(), faults);
        for (const Fault& f : faults) game().log().error("Animator on " + entity().name() + ": " + f.pointer + ": " + f.message);
    }
    find_parts();
    if (states.empty()) return;
    const int first = default_state.empty() ? 0 : state_index(default_state);
    enter(first < 0 ? 0 : first, 0.0);
}

void Animator::on_enable() { game().animation().add(*this); }

// Leaves the step's list and nothing else: the current state and its time stay as they are for
// when the animator is switched on again.
void Animator::on_disable() { game().animation().remove(*this); }

void Animator::enter(int state, double time) {
    fade_from_ = -1;
    current_ = state;
    time_ = time;
    fresh_ = true;
    ++entries_;
    next_event_ = next_event_at(states[static_cast<std::size_t>(state)], time, true);
    if (entity().scenes()) game().events().anim_entered(entity(), states[static_cast<std::size_t>(state)].name);
}

void Animator::step(float dt) {
    if (current_ < 0) return;
    // The outgoing state of a blend plays on at its own speed until the blend is over.
    if (fade_from_ >= 0) {
        fade_from_time_ += static_cast<double>(dt) * states[static_cast<std::size_t>(fade_from_)].speed;
        fade_elapsed_ += dt;
        if (!(fade_elapsed_ < fade_length_)) fade_from_ = -1;
    }
    run_state(dt);
    if (enabled() && entity().active_in_scene()) pose_parts();
}

void Animator::fade_into(int state, float seconds) {
    const int from = current_;
    const double from_time = time_;
    const std::uint64_t entered = entries_ + 1;
    enter(state, 0.0);
    // Only a blend that has something to blend from, and only when nothing re-entered meanwhile.
    if (!(seconds > 0.0f) || from < 0 || entries_ != entered || parts_.empty()) return;
    fade_from_ = from;
    fade_from_time_ = from_time;
    fade_length_ = seconds;
    fade_elapsed_ = 0.0f;
}

void Animator::run_state(float dt) {
    const AnimState& state = states[static_cast<std::size_t>(current_)];
    const std::uint64_t entered = entries_;
    const double before = time_;
    const double advance = static_cast<double>(dt) * state.speed;
    time_ += advance;
    const bool include_start = fresh_;
    fresh_ = false;
    if (apply_root_motion && state.root_motion != glm::vec3(0.0f)) {
        // A state that does not loop holds its end: it moves no further once it got there.
        const double length = state.length;
        const double moved = state.loop ? advance : std::max(0.0, std::min(time_, length) - std::min(before, length));
        Transform& t = transform();
        t.set_position(t.position() + t.rotation() * (state.root_motion * static_cast<float>(moved)));
    }
    if (time_ >= next_event_) {
        run_events(state, before, time_, include_start);
        // An event may have changed the state or switched the animator off: this step is over.
        if (entries_ != entered || !enabled() || !entity().active_in_scene()) return;
        next_event_ = next_event_at(state, time_, false);
    }
    for (const AnimTransition& t : transitions) {
        if (t.to_index < 0 || t.from_index == AnimTransition::unknown) continue;
        if (t.from_index == AnimTransition::any ? t.to_index == current_ : t.from_index != current_) continue;
        if (t.has_exit_time && normalised_time() < t.exit_time) continue;
        if (!std::all_of(t.when.begin(), t.when.end(), [this](const AnimCondition& c) { return holds(c); })) continue;
        for (const AnimCondition& c : t.when)
            if (c.test == AnimCondition::Test::trigger) parameters[static_cast<std::size_t>(c.param_index)].flag = false;
        fade_into(t.to_index, t.fade);
        return;
    }
}

double Animator::next_event_at(const AnimState& state, double time, bool inclusive) {
    constexpr double never = std::numeric_limits<double>::infinity();
    if (state.events.empty()) return never;
    const double length = state.length;
    const double pass = state.loop ? std::floor(time / length) : 0.0;
    // The same sums as run_events, so the step calls it exactly when it has an event to run.
    // Counted, not summed: far enough into a state, pass + 1 is pass again.
    for (int k = 0; k <= (state.loop ? 1 : 0); ++k)
        for (const AnimEvent& e : state.events) {
            const double at = (pass + k) * length + e.time;
            if (at > time || (inclusive && at == time)) return at;
        }
    return never;
}

void Animator::run_events(const AnimState& state, double before, double after, bool include_start) {
    if (state.events.empty() || after < before) return;
    const double length = state.length;
    // Pass k of a looping state covers [k x length, (k + 1) x length]; a state that does not loop
    // has pass 0 only.
    double first_pass = state.loop ? std::floor(before / length) : 0.0;
    const double last_pass = state.loop ? std::floor(after / length) : 0.0;
    if (last_pass - first_pass >= max_event_passes) {
        // A step far longer than the state (a huge time scale or speed, a frame of hours) would
        // run its events without end: like the physics with its steps, only the last passes run.
        if (!warned_passes_) {
            char passes[32];
            std::snprintf(passes, sizeof(passes), "%.3g", last_pass - first_pass + 1.0);
            warn("\"" + state.name + "\" passed " + passes + " times in one step; the events of only its last " +
                 std::to_string(max_event_passes) + " passes ran");
        }
        warned_passes_ = true;
        first_pass = last_pass - (max_event_passes - 1);
    }
    const std::uint64_t entered = entries_;
    // Counted, not summed: far enough into a state, pass + 1 is pass again.
    for (int k = 0; k < max_event_passes && first_pass + k <= last_pass; ++k) {
        const double pass = first_pass + k;
        for (const AnimEvent& e : state.events) {
            const double at = pass * length + e.time;
            if (at > after || at < before || (at == before && !include_start)) continue;
            if (!e.target_handler) continue;
            Component* target = entity().get_component(*e.target_type);
            if (!target) {
                warn("no " + e.component + " for the event " + e.handler);
                continue;
            }
            e.target_handler->invoke(*target, 0);
            if (entries_ != entered || !enabled() || !entity().active_in_scene()) return;
        }
    }
}

bool Animator::holds(const AnimCondition& c) const {
    if (c.param_index < 0) return false;
    const AnimParameter& p = parameters[static_cast<std::size_t>(c.param_index)];
    // Ints are compared as floats, which hold whole numbers exactly up to 16777216. Both
    // comparisons are strict, so a value equal to the threshold is neither greater nor less.
    const float value = p.type == AnimParamType::integer ? static_cast<float>(p.integer) : p.number;
    switch (c.test) {
        case AnimCondition::Test::is_true: return p.flag;
        case AnimCondition::Test::is_false: return !p.flag;
        case AnimCondition::Test::trigger: return p.flag;
        case AnimCondition::Test::greater: return value > c.threshold;
        case AnimCondition::Test::less: return value < c.threshold;
    }
    return false;
}

// --- the code-facing operations ---

int Animator::parameter_index(std::string_view name) const {
    // The position in the list is the number that the index overloads take, so code that sets a
    // parameter often can look it up once.
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

int Animator::state_index(std::string_view name) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

AnimParameter* Animator::parameter(int index, AnimParamType type, const char* use) {
    // Casting const away is fine here because this overload is called on an animator that is not
    // const.
    return const_cast<AnimParameter*>(std::as_const(*this).parameter(index, type, use));
}

// A bad index or a parameter of another type gives a warning and null. The setters then change
// nothing and the getters answer false or 0. `use` is the caller's name for the message.
const AnimParameter* Animator::parameter(int index, AnimParamType type, const char* use) const {
    if (index >= 0 && static_cast<std::size_t>(index) < parameters.size() && parameters[static_cast<std::size_t>(index)].type == type)
        return &parameters[static_cast<std::size_t>(index)];
    warn(std::string(use) + ": no " + type_word(type) + " parameter number " + std::to_string(index));
    return nullptr;
}

AnimParameter* Animator::parameter(std::string_view name, AnimParamType type, const char* use) {
    return const_cast<AnimParameter*>(std::as_const(*this).parameter(name, type, use));
}

const AnimParameter* Animator::parameter(std::string_view name, AnimParamType type, const char* use) const {
    const int index = parameter_index(name);
    if (index >= 0 && parameters[static_cast<std::size_t>(index)].type == type) return &parameters[static_cast<std::size_t>(index)];
    warn(std::string(use) + ": no " + type_word(type) + " parameter \"" + std::string(name) + "\"");
    return nullptr;
}

void Animator::set_bool(std::string_view name, bool value) {
    // Just stores the value; transitions are tested in step(), after the events. A value set by an
    // event handler can therefore already decide a transition in the same step.
    if (AnimParameter* p = parameter(name, AnimParamType::boolean, "set_bool")) p->flag = value;
}
void Animator::set_float(std::string_view name, float value) {
    if (AnimParameter* p = parameter(name, AnimParamType::number, "set_float")) p->number = value;
}
void Animator::set_int(std::string_view name, int value) {
    if (AnimParameter* p = parameter(name, AnimParamType::integer, "set_int")) p->integer = value;
}
void Animator::set_trigger(std::string_view name) {
    // Stays set until a transition that tests it is taken or it is reset. Setting it again before
    // that has no further effect.
    if (AnimParameter* p = parameter(name, AnimParamType::trigger, "set_trigger")) p->flag = true;
}
void Animator::reset_trigger(std::string_view name) {
    if (AnimParameter* p = parameter(name, AnimParamType::trigger, "reset_trigger")) p->flag = false;
}
bool Animator::get_bool(std::string_view name) const {
    const AnimParameter* p = parameter(name, AnimParamType::boolean, "get_bool");
    return p && p->flag;
}
float Animator::get_float(std::string_view name) const {
    const AnimParameter* p = parameter(name, AnimParamType::number, "get_float");
    return p ? p->number : 0.0f;
}
int Animator::get_int(std::string_view name) const {
    const AnimParameter* p = parameter(name, AnimParamType::integer, "get_int");
    return p ? p->integer : 0;
}
bool Animator::get_trigger(std::string_view name) const {
    // Looking at a trigger does not use it up.
    const AnimParameter* p = parameter(name, AnimParamType::trigger, "get_trigger");
    return p && p->flag;
}
void Animator::set_bool(int index, bool value) {
    if (AnimParameter* p = parameter(index, AnimParamType::boolean, "set_bool")) p->flag = value;
}
void Animator::set_float(int index, float value) {
    if (AnimParameter* p = parameter(index, AnimParamType::number, "set_float")) p->number = value;
}
void Animator::set_int(int index, int value) {
    if (AnimParameter* p = parameter(index, AnimParamType::integer, "set_int")) p->integer = value;
}
void Animator::set_trigger(int index) {
    if (AnimParameter* p = parameter(index, AnimParamType::trigger, "set_trigger")) p->flag = true;
}
void Animator::reset_trigger(int index) {
    if (AnimParameter* p = parameter(index, AnimParamType::trigger, "reset_trigger")) p->flag = false;
}
bool Animator::get_bool(int index) const {
    const AnimParameter* p = parameter(index, AnimParamType::boolean, "get_bool");
    return p && p->flag;
}
float Animator::get_float(int index) const {
    const AnimParameter* p = parameter(index, AnimParamType::number, "get_float");
    return p ? p->number : 0.0f;
}
int Animator::get_int(int index) const {
    const AnimParameter* p = parameter(index, AnimParamType::integer, "get_int");
    return p ? p->integer : 0;
}

// Enters the state at once, not at the next step, and restarts it if it is already playing. Called
// from an event handler, it ends the step that ran the handler.
void Animator::play(std::string_view state, int layer, float normalised_time) {
    if (layer != 0) {
        warn("there is only layer 0, not " + std::to_string(layer));
        return;
    }
    const int index = state_index(state);
    if (index < 0) {
        warn("no state named \"" + std::string(state) + "\"");
        return;
    }
    // The time is a fraction of the length: 0.5 in a state of 3 s starts at 1.5 s. Events before
    // that point are passed over, one exactly there runs in the next step.
    enter(index, static_cast<double>(normalised_time) * states[static_cast<std::size_t>(index)].length);
}

void Animator::cross_fade(std::string_view state, float seconds) {
    const int index = state_index(state);
    if (index < 0) {
        warn("no state named \"" + std::string(state) + "\"");
        return;
    }
    fade_into(index, seconds);
}

std::string_view Animator::current_state() const {
    // The view points into the state's own name, so it lasts only as long as the state list is
    // left alone. It is empty when no state has been entered.
    return current_ < 0 ? std::string_view() : std::string_view(states[static_cast<std::size_t>(current_)].name);
}

float Animator::normalised_time() const {
    if (current_ < 0) return 0.0f;
    const double length = states[static_cast<std::size_t>(current_)].length;
    // Held within a float's range: a state played on for ever reads as the largest time.
    return length > 0.0 ? static_cast<float>(std::min(time_ / length, static_cast<double>(std::numeric_limits<float>::max())))
                        : 1.0f;
}

}  // namespace rb
