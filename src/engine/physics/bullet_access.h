#pragma once
// The Bullet objects behind the engine's physics, for the kits that drive Bullet themselves
// (the raycast vehicle). Game code never includes this.

class btActionInterface;
class btDiscreteDynamicsWorld;
class btRigidBody;

namespace rb {

class Body;
class PhysicsWorld;

btDiscreteDynamicsWorld& bullet_world(PhysicsWorld& world);
// The body's rigid body while it is in the world, else nullptr.
btRigidBody* bullet_body(PhysicsWorld& world, const Body& body);

// Something that steps with a body's rigid body (a raycast vehicle) and must let go of it when
// the body leaves the world.
class BodyAction {
public:
    // The rigid body is about to go; the action is already out of the world.
    virtual void body_left() = 0;

protected:
    ~BodyAction() = default;
};

// Adds `action` to the world for as long as the body stays in it (the body must be in the world).
void attach_action(PhysicsWorld& world, const Body& body, btActionInterface& action, BodyAction& owner);
// Takes the action out of the world, if it is still there.
void detach_action(PhysicsWorld& world, btActionInterface& action);

}  // namespace rb
