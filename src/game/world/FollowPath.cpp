/*
 * Moves its object over the ground toward one point of a shared list and turns it to the target.
 * update only approaches the current point; reaching it changes nothing, since the index advances
 * through AddpathPoints, which trigger_enter calls on a marker.
 */
#include "game/world/FollowPath.h"

#include <string>

#include <glm/geometric.hpp>

#include "engine/game.h"
#include "engine/physics/collider.h"
#include "game/world/CreateAndDrawPath.h"

namespace rb {

void FollowPath::start() {
    target = game().scenes().find_by_tag("TargetObject");
    // Overwrites any pathpoint set beforehand, so the walk begins at the first point.
    pathpoint = 0;
}

void FollowPath::update() {
    const CreateAndDrawPath* list = getpath.get();
    const std::size_t count = list ? list->path.size() : 0;
    if (count > 0) {
        if (pathpoint < 0 || static_cast<std::size_t>(pathpoint) >= count) {
            if (!warned_) {
                warned_ = true;
                game().log().warning("FollowPath on " + entity().name() + ": point " + std::to_string(pathpoint) +
                                     " is not among its " + std::to_string(count) + " points; it stays where it is");
            }
        } else if (const Entity* point = list->path[static_cast<std::size_t>(pathpoint)].get()) {
            const glm::vec3 here = transform().position();
            const glm::vec3 there = point->transform().position();
            const glm::vec3 goal(there.x, here.y, there.z);
            const glm::vec3 to_goal = goal - here;
            const float distance = glm::length(to_goal);
            // From 2 units away the step covers 0.54 and leaves 1.46. Within one step it lands
            // exactly on the goal, which prevents overshoot and also keeps a distance of 0 out of
            // the division.
            transform().set_position(distance <= step_per_frame ? goal : here + to_goal * (step_per_frame / distance));
        }
    }
    // Comes after the move, so the facing is worked out from the new position. It also runs when
    // there is no list or point.
    if (const Entity* faced = target.get()) transform().look_at(faced->transform().position());
}

void FollowPath::trigger_enter(Collider& other) {
    if (other.entity().tag() == "pathCam" && !isleft) AddpathPoints();
}

void FollowPath::AddpathPoints() {
    const CreateAndDrawPath* list = getpath.get();
    // Signed on purpose: an empty list gives count - 1 = -1, so the index falls to 0, where an
    // unsigned count would wrap to a huge value. Three points give 0, 1, 2, 0.
    const std::int64_t count = list ? static_cast<std::int64_t>(list->path.size()) : 0;
    if (pathpoint < count - 1) ++pathpoint;
    else pathpoint = 0;
}

void FollowPath::describe(Describe<FollowPath>& d) {
    d.field<&FollowPath::getpath>("getpath");
    d.field<&FollowPath::pathpoint>("pathpoint");
    d.field<&FollowPath::target>("target");
    d.field<&FollowPath::isleft>("isleft");
    d.handler<&FollowPath::AddpathPoints>("AddpathPoints");
}

}  // namespace rb
