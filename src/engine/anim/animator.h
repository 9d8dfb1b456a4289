#pragma once
// A state machine of timed states. A state is a timing (length, loop, speed) that may carry a
// root motion, timed events and transform tracks: keyframes of the local position and rotation
// of child parts (entities named by their path under the animator's entity). Parameters drive
// the transitions; events call a public handler without argument of a component on the
// animator's own entity.
//
// The frame's animation step (after update and the navigation step) advances the current
// state by frame time x speed, runs the events whose time was passed in time order (a looping
// state on every loop), then takes the first transition in list order whose conditions hold
// and whose exit time is reached, entering its state at time 0. At most one transition per
// frame; an "any" transition never re-enters the current state; a trigger stays set until a
// transition that tests it is taken or code resets it. Last, the step poses the parts: each part
// a state has no track for stands at its rest pose (its local pose when its path was first
// found), and while a cross-fade runs the outgoing state's pose (its time going on) is blended
// into the incoming one's.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/ref.h"
#include "engine/registry.h"

namespace rb {

enum class AnimParamType { boolean, number, integer, trigger };

struct AnimParameter {
    std::string name;
    AnimParamType type = AnimParamType::boolean;
    bool flag = false;  // bool and trigger values
    float number = 0.0f;
    std::int32_t integer = 0;

    static constexpr const char* expected = "{ \"name\", \"type\": \"bool\"|\"float\"|\"int\"|\"trigger\", \"value\" }";
    static void read_json(AnimParameter& p, const nlohmann::json& v, FieldFaults& faults);
    static void to_json(const AnimParameter& p, nlohmann::json& out);
};

struct AnimEvent {
    float time = 0.0f;  // [s into the state]
    std::string component;
    std::string handler;
    // Looked up when the scene is read.
    const TypeInfo* target_type = nullptr;
    const HandlerInfo* target_handler = nullptr;
};

struct AnimKey {
    float time = 0.0f;  // [s into the state]
    bool has_position = false;  // left out: the part's rest position
    bool has_rotation = false;  // left out: the part's rest rotation
    glm::vec3 position{0.0f};   // local to the part's parent
    glm::vec3 euler{0.0f};      // [degrees] as the scene gives it
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // from `euler` once read
};

struct AnimTrack {
    std::string part;  // the path of a descendant of the animator's entity ("Figure/LegL")
    std::vector<AnimKey> keys;  // by time, at least one
    int part_index = -1;  // into the animator's parts, once resolved
};

struct AnimState {
    // [s] the shortest length a state may have other than 0 (a looping state none shorter): a
    // frame of 1/60 s at speed 1 then passes it at most 17 times, well within max_event_passes.
    static constexpr float min_length = 0.001f;

    std::string name;
    float length = 1.0f;  // [s]
    bool loop = false;
    float speed = 1.0f;
    glm::vec3 root_motion{0.0f};  // [m/s in the entity's own axes] at speed 1
    std::vector<AnimEvent> events;  // by time once the scene is read
    std::vector<AnimTrack> tracks;
    // Per part of the animator, the index of this state's track for it or -1; resolved.
    std::vector<int> part_tracks;

    static constexpr const char* expected =
        "{ \"name\", \"length\", \"loop\", \"speed\", \"root_motion\", \"events\": [ { \"time\", \"component\", \"handler\" } ], "
        "\"tracks\": [ { \"part\", \"keys\": [ { \"time\", \"position\", \"rotation\" } ] } ] }";
    // The state's time `time` [s] as a time within its keys: wrapped into a pass of a looping
    // state, held at the end of one that does not loop.
    double track_time(double time) const;
    static void read_json(AnimState& s, const nlohmann::json& v, FieldFaults& faults);
    static void to_json(const AnimState& s, nlohmann::json& out);
};

struct AnimCondition {
    enum class Test { is_true, is_false, trigger, greater, less };
    std::string param;
    Test test = Test::trigger;
    float threshold = 0.0f;  // greater / less
    int param_index = -1;
};

struct AnimTransition {
    static constexpr int any = -1;
    static constexpr int unknown = -2;  // a from state the scene does not have
    std::string from;  // a state name or "any"
    std::string to;
    std::vector<AnimCondition> when;
    bool has_exit_time = false;
    float exit_time = 0.0f;  // normalised time of the from state
    float fade = 0.0f;       // [s] the visual blend into the new state's pose; 0 cuts
    int from_index = any;
    int to_index = -1;

    static constexpr const char* expected =
        "{ \"from\": STATE or \"any\", \"to\": STATE, \"when\": [ CONDITION ], \"exit_time\": NUMBER or null, \"fade\": SECONDS }";
    static void read_json(AnimTransition& t, const nlohmann::json& v, FieldFaults& faults);
    static void to_json(const AnimTransition& t, nlohmann::json& out);
};

class Animator : public Component {
public:
    std::vector<AnimParameter> parameters;
    std::vector<AnimState> states;
    std::vector<AnimTransition> transitions;
    std::string default_state;  // empty: the first state
    bool apply_root_motion = false;

    // Parameters by name; a name that is not a parameter of that type is reported and changes
    // nothing (reads give false / 0). Per-frame code may look the index up once instead.
    int parameter_index(std::string_view name) const;  // -1 when there is none
    void set_bool(std::string_view name, bool value);
    void set_float(std::string_view name, float value);
    void set_int(std::string_view name, int value);
    void set_trigger(std::string_view name);
    void reset_trigger(std::string_view name);
    bool get_bool(std::string_view name) const;
    float get_float(std::string_view name) const;
    int get_int(std::string_view name) const;
    bool get_trigger(std::string_view name) const;
    void set_bool(int index, bool value);
    void set_float(int index, float value);
    void set_int(int index, int value);
    void set_trigger(int index);
    void reset_trigger(int index);
    bool get_bool(int index) const;
    float get_float(int index) const;
    int get_int(int index) const;

    // Enters `state` at once at `normalised_time` of its length (only layer 0 exists).
    void play(std::string_view state, int layer = 0, float normalised_time = 0);
    // Enters `state` at once; over `seconds` the parts' pose blends from the outgoing state's
    // (which plays on meanwhile) into the new one's. The blend is only visual: events, root
    // motion and transitions follow the new state alone.
    void cross_fade(std::string_view state, float seconds);
    // The weight of the incoming state's pose: 1 when no blend runs.
    float fade_weight() const;
    // Empty before the animator woke or when it has no states.
    std::string_view current_state() const;
    // Time in the current state / its length: 1 is one full pass, 2.5 halfway through a looping
    // state's third pass.
    float normalised_time() const;
    int state_index(std::string_view name) const;  // -1 when there is none

    void wake() override;
    void on_enable() override;
    void on_disable() override;

    // The animation step of one frame of `dt` seconds of game time (called by AnimationStep).
    void step(float dt);

    static void describe(Describe<Animator>& d);
    // Names in states, transitions and events, checked when the scene is read.
    void check(SceneCheck& check);

private:
    struct Fault {
        std::string pointer;
        std::string message;
    };
    void resolve(const Registry& registry, std::vector<Fault>& faults);
    // Finds the entity of every part's path; a part found anew takes its local pose as its rest.
    void find_parts();
    void enter(int state, double time);
    // Enters `state` at time 0, blending the parts' pose from the current state over `seconds`.
    void fade_into(int state, float seconds);
    // The state machine's part of the step: time, root motion, events, transitions.
    void run_state(float dt);
    // Sets every part's local pose from the current state (and the outgoing one while a fade runs).
    void pose_parts();
    void warn(const std::string& message) const;
    // The events of a step's passes, at most max_event_passes of them (the last).
    void run_events(const AnimState& state, double before, double after, bool include_start);
    static constexpr int max_event_passes = 64;
    // [s of state time] when the next event after `time` (or at it, when inclusive) is due.
    static double next_event_at(const AnimState& state, double time, bool inclusive);
    bool holds(const AnimCondition& condition) const;
    AnimParameter* parameter(std::string_view name, AnimParamType type, const char* use);
    const AnimParameter* parameter(std::string_view name, AnimParamType type, const char* use) const;
    AnimParameter* parameter(int index, AnimParamType type, const char* use);
    const AnimParameter* parameter(int index, AnimParamType type, const char* use) const;

    int current_ = -1;
    double time_ = 0.0;         // [s] in the current state, times its speed
    bool fresh_ = false;        // entered and not yet stepped: an event at the entry time runs
    double next_event_ = 0.0;   // the step looks for events only once the time reaches this
    std::uint64_t entries_ = 0;  // counts state entries, so the step notices a play() from an event
    bool resolved_ = false;
    bool warned_passes_ = false;  // a step with more passes than run_events runs was reported
    bool warned_parts_ = false;   // states out of step with the parts were reported

    struct Part {
        std::string path;
        Ref<Entity> entity;
        glm::vec3 rest_position{0.0f};
        glm::quat rest_rotation{1.0f, 0.0f, 0.0f, 0.0f};
    };
    std::vector<Part> parts_;  // every part some state has a track for, in order of first mention
    std::uint64_t parts_found_at_ = 0;  // the hierarchy's stamp when the parts were last looked up
    int fade_from_ = -1;       // the outgoing state of a running cross-fade, or -1
    double fade_from_time_ = 0.0;  // [s] its time, times its speed
    float fade_length_ = 0.0f;     // [s]
    float fade_elapsed_ = 0.0f;    // [s]
};

}  // namespace rb
