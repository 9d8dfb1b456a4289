#include "engine/nav/navigation.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include "engine/entity.h"
#include "engine/log.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_agent_record.h"
#include "engine/nav/nav_mesh_cache.h"
#include "engine/nav/nav_ptr.h"
#include "engine/nav/nav_tile_check.h"
#include "engine/nav/nav_surface.h"
#include "engine/physics/physics_world.h"
#include "engine/transform.h"

namespace rb {

namespace {

constexpr int query_nodes = 2048;
constexpr int first_crowd_capacity = 64;
// The crowd's neighbour grid and its own placement searches are sized by the largest radius.
constexpr float crowd_max_radius = 2.0f;
// Closer than this to the point it heads for, an agent with no stopping distance has arrived.
constexpr float arrive_distance = 0.05f;  // [m]
// An agent that has not come this much closer to its goal in `stall_frames` steps is stuck.
constexpr float stall_progress = 0.01f;  // [m]
constexpr int stall_frames = 30;
// Slower than this an agent keeps its heading.
constexpr float turn_min_speed = 0.05f;  // [m/s]
// Detour finds tiles and cells from positions in float arithmetic: a point far off the mesh
// (1e30) indexes past its tiles, and search extents of that size loop for ever. Every point a
// query takes is first brought to within this much of the mesh's bounds (farther than any
// destination a scene means: an unreachable one 30 m off the ground is walked to as before).
constexpr float reach_margin = 1000.0f;  // [m]
// Crowd parameters beyond these are no agent's (and overflow Detour's velocity sums).
constexpr float max_agent_speed = 1000.0f;          // [m/s]
constexpr float max_agent_acceleration = 10000.0f;  // [m/s²]
constexpr float max_agent_height = 1000.0f;         // [m]

std::string path_of(const Entity& e) {
    return e.parent() ? path_of(*e.parent()) + "/" + e.name() : e.name();
}

float flat_distance(const float* a, const glm::vec3& b) {
    const float dx = a[0] - b.x;
    const float dz = a[2] - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

glm::vec3 to_vec(const float* p) { return {p[0], p[1], p[2]}; }

bool finite(const glm::vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// A scene field within [lo, hi]; not a number counts as lo.
float bounded(float v, float lo, float hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }

std::string text_of(const glm::vec3& p) {
    char text[96];
    std::snprintf(text, sizeof(text), "(%g, %g, %g)", static_cast<double>(p.x), static_cast<double>(p.y),
                  static_cast<double>(p.z));
    return text;
}

}  // namespace

struct Navigation::Impl {
    explicit Impl(Log& l) : log(l) {}

    Log& log;
    NavBuildSettings settings;
    NavMeshCache cache;
    BuildReport report;
    NavPtr<dtNavMesh, dtFreeNavMesh> mesh;
    NavPtr<dtNavMeshQuery, dtFreeNavMeshQuery> query;
    NavPtr<dtCrowd, dtFreeCrowd> crowd;
    int crowd_capacity = 0;
    dtQueryFilter filter;
    float bmin[3] = {0, 0, 0};
    float bmax[3] = {0, 0, 0};
    std::vector<std::unique_ptr<NavAgentRecord>> agents;  // registered (woke, not destroyed), in wake order
    std::uint32_t next_serial = 0;
    std::uint64_t frame = 0;
    int on_mesh = 0;
    // The last destination looked up: a crowd chasing one point looks it up once per frame.
    bool memo_valid = false;
    glm::vec3 memo_point{0.0f};
    dtPolyRef memo_ref = 0;
    glm::vec3 memo_nearest{0.0f};
    // The last nearest reachable point worked out, for agents whose paths fall short alike.
    std::vector<dtPolyRef> reach_polys = std::vector<dtPolyRef>(512);
    bool reach_memo_valid = false;
    dtPolyRef reach_from_ref = 0;
    glm::vec3 reach_destination{0.0f};
    dtPolyRef reach_ref = 0;
    glm::vec3 reach_point{0.0f};
    // One warning per mesh for each kind of destination Detour cannot take.
    bool warned_far = false;
    bool warned_not_finite = false;

    bool make_crowd(int capacity) {
        crowd.reset(dtAllocCrowd());
        if (!crowd || !crowd->init(capacity, crowd_max_radius, mesh.get())) {
            crowd.reset();
            crowd_capacity = 0;
            return false;
        }
        crowd_capacity = capacity;
        // One avoidance setting for every agent: a medium sampling pattern.
        dtObstacleAvoidanceParams avoid = *crowd->getObstacleAvoidanceParams(0);
        avoid.velBias = 0.5f;
        avoid.adaptiveDivs = 5;
        avoid.adaptiveRings = 2;
        avoid.adaptiveDepth = 2;
        crowd->setObstacleAvoidanceParams(0, &avoid);
        return true;
    }

    // Mesh, queries and crowd from tile data; on any failure there is none of them.
    bool load(const std::vector<unsigned char>& data) {
        // Detour takes a block of its own allocator and frees it with the mesh.
        auto* block = static_cast<unsigned char*>(dtAlloc(static_cast<int>(data.size()), DT_ALLOC_PERM));
        mesh.reset(dtAllocNavMesh());
        if (!block || !mesh) {
            dtFree(block);
            mesh.reset();
            return false;
        }
        std::memcpy(block, data.data(), data.size());
        if (dtStatusFailed(mesh->init(block, static_cast<int>(data.size()), DT_TILE_FREE_DATA))) {
            dtFree(block);  // a refused block stays the caller's
            mesh.reset();
            return false;
        }
        query.reset(dtAllocNavMeshQuery());
        if (!query || dtStatusFailed(query->init(mesh.get(), query_nodes)) || !make_crowd(first_crowd_capacity)) {
            crowd.reset();
            query.reset();
            mesh.reset();
            return false;
        }
        return true;
    }

    dtCrowdAgentParams params_of(const NavAgent& a) const {
        dtCrowdAgentParams p{};
        p.radius = bounded(a.radius, 0.05f, crowd_max_radius);
        p.height = bounded(a.height, 0.1f, max_agent_height);
        p.maxAcceleration = bounded(a.acceleration, 0.0f, max_agent_acceleration);
        p.maxSpeed = bounded(a.speed, 0.0f, max_agent_speed);
        p.collisionQueryRange = p.radius * 12.0f;
        p.pathOptimizationRange = p.radius * 30.0f;
        p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                        DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
        p.obstacleAvoidanceType = 0;
        p.separationWeight = 2.0f;
        return p;
    }

    static void note_params(NavAgentRecord& r) {
        const NavAgent& a = *r.agent;
        r.applied[0] = a.speed;
        r.applied[1] = a.acceleration;
        r.applied[2] = a.radius;
        r.applied[3] = a.height;
        r.applied[4] = a.stopping_distance;
    }

    static bool params_changed(const NavAgentRecord& r) {
        const NavAgent& a = *r.agent;
        return r.applied[0] != a.speed || r.applied[1] != a.acceleration || r.applied[2] != a.radius ||
               r.applied[3] != a.height || r.applied[4] != a.stopping_distance;
    }

    // `point` brought to within reach_margin of the mesh's bounds; false when it is no finite point.
    bool within_reach(const glm::vec3& point, glm::vec3& out) const {
        if (!finite(point)) return false;
        for (int i = 0; i < 3; ++i) out[i] = std::clamp(point[i], bmin[i] - reach_margin, bmax[i] + reach_margin);
        return true;
    }

    // A destination as Detour may take it: far ones come to the mesh's bounds (the nearest point
    // of the mesh to either is much the same), one warning per mesh; false for one that is not a
    // finite point (one warning too).
    bool destination_in_reach(const glm::vec3& destination, glm::vec3& out) {
        if (!within_reach(destination, out)) {
            if (!warned_not_finite)
                log.warning("navigation: a destination that is not a finite point " + text_of(destination) + " is ignored");
            warned_not_finite = true;
            return false;
        }
        if (out != destination && !warned_far)
            log.warning("navigation: the destination " + text_of(destination) +
                        " lies far outside the navigation mesh; agents head for the mesh's nearest point to " +
                        text_of(out));
        warned_far = warned_far || out != destination;
        return true;
    }

    // The mesh polygon and point a destination resolves to: the nearest point of the mesh, found
    // first near the point and else anywhere on the mesh (the agent then walks as close as it can).
    dtPolyRef resolve(const glm::vec3& destination, glm::vec3& nearest) {
        if (memo_valid && memo_point == destination) {
            nearest = memo_nearest;
            return memo_ref;
        }
        glm::vec3 point;
        if (!destination_in_reach(destination, point)) return 0;
        dtPolyRef ref = 0;
        float found[3] = {point.x, point.y, point.z};
        const float near_extents[3] = {2.0f, 4.0f, 2.0f};
        query->findNearestPoly(&point.x, near_extents, &filter, &ref, found);
        if (!ref) {
            float wide[3];
            for (int i = 0; i < 3; ++i)
                wide[i] = std::max(std::fabs((&point.x)[i] - bmin[i]), std::fabs((&point.x)[i] - bmax[i])) + 1.0f;
            query->findNearestPoly(&point.x, wide, &filter, &ref, found);
        }
        nearest = to_vec(found);
        memo_valid = true;
        memo_point = destination;
        memo_ref = ref;
        memo_nearest = nearest;
        return ref;
    }

    // The point nearest `destination` (within reach: see within_reach) on the polygons connected
    // to `ref` around `from` (the end of a path that fell short). Any nearer point lies within
    // twice from's distance of it.
    glm::vec3 nearest_reachable(dtPolyRef& ref, const glm::vec3& from, const glm::vec3& destination) {
        if (reach_memo_valid && reach_from_ref == ref && reach_destination == destination) {
            ref = reach_ref;
            return reach_point;
        }
        const dtPolyRef start = ref;
        glm::vec3 best = from;
        float best_distance = glm::distance(from, destination);
        int found = 0;
        query->findPolysAroundCircle(start, &from.x, 2.0f * best_distance + 0.1f, &filter, reach_polys.data(), nullptr,
                                     nullptr, &found, static_cast<int>(reach_polys.size()));
        for (int i = 0; i < found; ++i) {
            float point[3];
            if (dtStatusFailed(query->closestPointOnPoly(reach_polys[static_cast<std::size_t>(i)], &destination.x, point, nullptr)))
                continue;
            const float d = glm::distance(to_vec(point), destination);
            if (d < best_distance - 1e-4f) {
                best_distance = d;
                best = to_vec(point);
                ref = reach_polys[static_cast<std::size_t>(i)];
            }
        }
        reach_memo_valid = true;
        reach_from_ref = start;
        reach_destination = destination;
        reach_ref = ref;
        reach_point = best;
        return best;
    }

    void send_target(NavAgentRecord& r) {
        NavAgent& a = *r.agent;
        glm::vec3 nearest;
        const dtPolyRef ref = resolve(a.destination(), nearest);
        if (!ref || !crowd->requestMoveTarget(r.crowd_index, ref, &nearest.x)) {
            a.transition(NavAgent::Event::not_routed);
            return;
        }
        a.transition(NavAgent::Event::routed);
        r.routed_to = a.destination();
        r.closest = 1e30f;
        r.stalled_frames = 0;
    }

    // Turns the entity toward `velocity` (flat), by at most angular_speed × dt.
    static void turn(NavAgent& a, const glm::vec3& velocity, float dt) {
        const glm::vec3 flat(velocity.x, 0.0f, velocity.z);
        if (glm::dot(flat, flat) < turn_min_speed * turn_min_speed) return;
        Transform& t = a.transform();
        const glm::quat from = t.rotation();
        const glm::quat to = Transform::look_rotation(flat);
        const float cos_half = std::min(1.0f, std::fabs(glm::dot(from, to)));
        const float angle = 2.0f * std::acos(cos_half);  // [radians]
        const float max_step = glm::radians(std::max(a.angular_speed, 0.0f)) * dt;
        if (angle <= max_step || angle < 1e-6f) t.set_rotation(to);
        else if (max_step > 0.0f) t.set_rotation(glm::slerp(from, to, max_step / angle));
    }
};

Navigation::Navigation(Log& log) : impl_(std::make_unique<Impl>(log)) {
    impl_->filter.setIncludeFlags(nav_walk_flag);
    impl_->filter.setExcludeFlags(0);
}

Navigation::~Navigation() {
    // Agents still registered (a game torn down without hooks) must not reach a freed navigation.
    for (const auto& r : impl_->agents) {
        NavAgent& a = *r->agent;
        a.nav_ = nullptr;
        a.record_ = nullptr;
        a.transition(NavAgent::Event::left_crowd);
    }
}

void Navigation::set_cache_dir(std::filesystem::path dir) { impl_->cache = NavMeshCache(std::move(dir)); }

const NavBuildSettings& Navigation::settings() const { return impl_->settings; }

bool Navigation::has_mesh() const { return impl_->mesh != nullptr; }

const Navigation::BuildReport& Navigation::last_build() const { return impl_->report; }

int Navigation::agents_on_mesh() const { return impl_->on_mesh; }

int Navigation::crowd_size() const {
    const Impl& m = *impl_;
    if (!m.crowd) return 0;
    int active = 0;
    for (int i = 0; i < m.crowd->getAgentCount(); ++i)
        if (m.crowd->getAgent(i)->active) ++active;
    return active;
}

void Navigation::clear() {
    Impl& m = *impl_;
    for (const auto& r : m.agents) {
        r->crowd_index = -1;
        r->agent->transition(NavAgent::Event::left_crowd);
    }
    m.crowd.reset();
    m.crowd_capacity = 0;
    m.query.reset();
    m.mesh.reset();
    m.memo_valid = false;
    m.reach_memo_valid = false;
    m.warned_far = false;
    m.warned_not_finite = false;
    m.report = BuildReport{};
}

bool Navigation::build(const std::vector<glm::vec3>& vertices, const std::vector<int>& indices) {
    Impl& m = *impl_;
    clear();
    const auto started = std::chrono::steady_clock::now();
    BuildReport report;
    std::uint64_t key = 0;
    // Ground the build refuses is not looked up either: no file may bring it in.
    if (!vertices.empty() && !indices.empty() && nav_ground_fault(vertices).empty()) {
        key = nav_cache_key(vertices, indices, m.settings);
        NavMeshCache::Read cached = m.cache.read(key);
        if (cached.outcome == NavMeshCache::Outcome::hit) {
            // A file whose length and hash were made to fit passes the cache's checks: the tile
            // itself is checked before Detour trusts it.
            glm::vec3 lo = vertices.front();
            glm::vec3 hi = vertices.front();
            for (const glm::vec3& v : vertices) {
                lo = glm::min(lo, v);
                hi = glm::max(hi, v);
            }
            cached.problem = nav_tile_fault(cached.data, lo, hi, m.settings);
            if (!cached.problem.empty()) cached.outcome = NavMeshCache::Outcome::rejected;
        }
        if (cached.outcome == NavMeshCache::Outcome::hit && !m.load(cached.data)) {
            cached.outcome = NavMeshCache::Outcome::rejected;
            cached.problem = "Detour refused its data";
        }
        if (cached.outcome == NavMeshCache::Outcome::hit) report.source = MeshSource::cache;
        else if (cached.outcome == NavMeshCache::Outcome::rejected)
            m.log.warning("navigation mesh cache " + m.cache.file_for(key).string() + " is not used (" +
                          cached.problem + "); the mesh is built again");
    }
    if (!m.mesh) {
        NavBuildResult built = build_nav_mesh(vertices, indices, m.settings);
        if (built.data.empty()) {
            report.problem = built.problem;
        } else if (!m.load(built.data)) {
            report.problem = "Detour refused the mesh data or had no memory for its queries";
        } else {
            report.source = MeshSource::built;
            std::string problem;
            if (!m.cache.write(key, built.data, problem)) m.log.warning("navigation mesh not kept in the cache: " + problem);
        }
    }
    if (const dtMeshTile* tile = m.mesh ? static_cast<const dtNavMesh&>(*m.mesh).getTile(0) : nullptr; tile && tile->header) {
        report.polygons = tile->header->polyCount;
        std::memcpy(m.bmin, tile->header->bmin, sizeof(m.bmin));
        std::memcpy(m.bmax, tile->header->bmax, sizeof(m.bmax));
    }
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    m.report = report;
    return m.mesh != nullptr;
}

namespace {

// A surface's children are its own: a NavSurface below another adds nothing twice.
void gather_surfaces(const Entity& e, const PhysicsWorld& physics, std::vector<glm::vec3>& vertices,
                     std::vector<int>& indices) {
    if (!e.active_in_scene()) return;
    if (const NavSurface* surface = e.get_component<NavSurface>(); surface && surface->enabled()) {
        physics.solid_triangles(e, vertices, indices);
        return;
    }
    for (const auto& child : e.children()) gather_surfaces(*child, physics, vertices, indices);
}

}  // namespace

bool Navigation::build_scene(const std::vector<std::unique_ptr<Entity>>& roots, const PhysicsWorld& physics) {
    std::vector<glm::vec3> vertices;
    std::vector<int> indices;
    bool any_surface = false;
    for (const auto& root : roots) {
        const std::size_t before = indices.size();
        gather_surfaces(*root, physics, vertices, indices);
        any_surface = any_surface || indices.size() != before;
    }
    if (!any_surface) {
        // A scene without walkable ground has no mesh and says nothing about it.
        clear();
        return false;
    }
    const bool built = build(vertices, indices);
    if (!built) impl_->log.warning("no navigation mesh for this scene: " + impl_->report.problem);
    return built;
}

std::optional<glm::vec3> Navigation::nearest_point(const glm::vec3& point, float max_distance) const {
    const Impl& m = *impl_;
    if (!m.query || !finite(point) || !(max_distance >= 0.0f)) return std::nullopt;
    // Nothing of the mesh lies farther out than its bounds: the point and the search box are
    // brought to them before Detour sees either (see reach_margin).
    glm::vec3 from;
    m.within_reach(point, from);
    if (glm::distance(from, point) > max_distance) return std::nullopt;
    float extents[3];
    for (int i = 0; i < 3; ++i) extents[i] = std::min(max_distance, m.bmax[i] - m.bmin[i] + 2.0f * reach_margin);
    dtPolyRef ref = 0;
    float nearest[3];
    m.query->findNearestPoly(&from.x, extents, &m.filter, &ref, nearest);
    if (!ref || glm::distance(to_vec(nearest), point) > max_distance) return std::nullopt;
    return to_vec(nearest);
}

void Navigation::add(NavAgent& agent) {
    auto record = std::make_unique<NavAgentRecord>();
    record->agent = &agent;
    record->serial = impl_->next_serial++;
    record->written = agent.transform().position();
    record->taken = agent.destination();
    agent.nav_ = this;
    agent.record_ = record.get();
    impl_->agents.push_back(std::move(record));
}

void Navigation::remove(NavAgent& agent) {
    leave_crowd(agent);
    agent.nav_ = nullptr;
    agent.record_ = nullptr;
    std::erase_if(impl_->agents, [&](const std::unique_ptr<NavAgentRecord>& r) { return r->agent == &agent; });
}

void Navigation::leave_crowd(NavAgent& a) {
    NavAgentRecord& r = *a.record_;
    if (r.crowd_index >= 0 && impl_->crowd) impl_->crowd->removeAgent(r.crowd_index);
    r.crowd_index = -1;
    r.velocity = glm::vec3(0.0f);
    a.transition(NavAgent::Event::left_crowd);
}

bool Navigation::place(NavAgent& a) {
    Impl& m = *impl_;
    NavAgentRecord& r = *a.record_;
    if (r.crowd_index >= 0) return true;
    if (!m.crowd) return false;
    const glm::vec3 at = a.transform().position();
    r.written = at;
    const std::optional<glm::vec3> on = nearest_point(at, max_placement_distance);
    if (!on) {
        a.transition(NavAgent::Event::not_placed);
        return false;
    }
    const dtCrowdAgentParams params = m.params_of(a);
    int index = m.crowd->addAgent(&on->x, &params);
    if (index < 0) {
        // Full: a crowd twice the size takes every agent again at its entity's position.
        const int capacity = m.crowd_capacity * 2;
        for (const auto& other : m.agents)
            if (other->crowd_index >= 0) leave_crowd(*other->agent);
        if (!m.make_crowd(capacity)) {
            m.log.error("out of memory for " + std::to_string(capacity) + " navigation agents");
            a.transition(NavAgent::Event::not_placed);
            return false;
        }
        for (const auto& other : m.agents)
            if (NavAgent& o = *other->agent; &o != &a && o.enabled() && o.entity().active_in_scene()) place(o);
        // More than twice as many agents as before overflow this crowd too: the larger crowd made
        // for that has placed this agent already, and adding it again would leave a second crowd
        // agent of it standing where it joined, in everyone's way.
        if (r.crowd_index >= 0) return true;
        index = m.crowd->addAgent(&on->x, &params);
        if (index < 0) {
            a.transition(NavAgent::Event::not_placed);
            return false;
        }
    }
    r.crowd_index = index;
    Impl::note_params(r);
    r.warned_off_mesh = false;
    a.transition(NavAgent::Event::placed);
    return true;
}

void Navigation::warn(const NavAgent& agent, const std::string& what) const {
    impl_->log.warning("NavAgent on " + path_of(agent.entity()) + " " + what);
}

void Navigation::step(float dt) {
    Impl& m = *impl_;
    ++m.frame;
    m.memo_valid = false;
    m.reach_memo_valid = false;
    m.on_mesh = 0;
    if (!m.crowd || m.agents.empty()) return;

    // Before the crowd moves: placement, moves made by code, changed fields, stops, destinations.
    // Placing an agent may replace the crowd with a larger one, so it is read afresh each time.
    for (std::size_t i = 0; i < m.agents.size(); ++i) {
        NavAgentRecord& r = *m.agents[i];
        NavAgent& a = *r.agent;
        if (!a.enabled() || !a.entity().active_in_scene()) continue;
        const glm::vec3 at = a.transform().position();
        if (r.crowd_index >= 0 && glm::distance(at, r.written) > 1e-3f) leave_crowd(a);  // moved by code
        if (a.destination_ != r.taken) {
            // Written as a field: the same as set_destination (off the mesh it is put back).
            const glm::vec3 wanted = a.destination_;
            a.destination_ = r.taken;
            a.set_destination(wanted);
        }
        if (r.crowd_index < 0) {
            if (a.state() == NavAgent::State::off_mesh && at == r.written) continue;  // still off the mesh
            if (!place(a)) {
                if (!m.crowd) return;  // a larger crowd could not be made (reported): nobody moves
                continue;
            }
        }
        dtCrowd& crowd = *m.crowd;
        if (Impl::params_changed(r)) {
            const dtCrowdAgentParams params = m.params_of(a);
            crowd.updateAgentParameters(r.crowd_index, &params);
            Impl::note_params(r);
        }
        if (a.stopped) {
            if (a.state() != NavAgent::State::held) {
                r.hold = to_vec(crowd.getAgent(r.crowd_index)->npos);
                const float still[3] = {0, 0, 0};
                crowd.requestMoveVelocity(r.crowd_index, still);
                a.transition(NavAgent::Event::stopped);
            }
            continue;
        }
        if (a.state() == NavAgent::State::held) a.transition(NavAgent::Event::went_on);
        if (a.state() == NavAgent::State::routing &&
            flat_distance(crowd.getAgent(r.crowd_index)->npos, a.destination()) <=
                std::max(a.stopping_distance, arrive_distance)) {
            // Already there (a target that moves a little within the stopping distance): no search.
            a.transition(NavAgent::Event::already_there);
            r.routed_to = a.destination();
        }
        if (a.state() == NavAgent::State::routing || a.state() == NavAgent::State::retargeting) {
            const bool due = a.state() == NavAgent::State::routing ||
                             glm::distance(a.destination(), r.routed_to) > retarget_distance ||
                             (m.frame + r.serial) % retarget_period == 0;
            if (due) m.send_target(r);
        }
    }

    dtCrowd& crowd = *m.crowd;
    if (dt > 0.0f) crowd.update(dt, nullptr);

    // After: stopped agents stay put, arrivals stop, entities follow their agents.
    for (std::size_t i = 0; i < m.agents.size(); ++i) {
        NavAgentRecord& r = *m.agents[i];
        NavAgent& a = *r.agent;
        if (r.crowd_index < 0 || !a.enabled() || !a.entity().active_in_scene()) continue;
        ++m.on_mesh;
        dtCrowdAgent* ag = crowd.getEditableAgent(r.crowd_index);
        if (a.state() == NavAgent::State::held) {
            // Others' avoidance may have pushed it: a stopped agent does not move.
            dtVcopy(ag->npos, &r.hold.x);
            dtVset(ag->vel, 0, 0, 0);
            dtVset(ag->nvel, 0, 0, 0);
            dtVset(ag->dvel, 0, 0, 0);
            ag->corridor.reset(ag->corridor.getFirstPoly(), ag->npos);
        } else if (a.state() == NavAgent::State::moving && ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
            const float* goal = ag->corridor.getTarget();
            if (ag->corridor.getLastPoly() != ag->targetRef) {
                // The full search ended short: the destination cannot be reached. The search's
                // end is near the nearest point that can be, not always on it; heading for that
                // point for good also keeps the crowd from searching again every second.
                dtPolyRef ref = ag->corridor.getLastPoly();
                glm::vec3 destination;
                if (m.within_reach(a.destination(), destination)) {
                    const glm::vec3 reachable = m.nearest_reachable(ref, to_vec(goal), destination);
                    crowd.requestMoveTarget(r.crowd_index, ref, &reachable.x);
                }
            }
            const float left = flat_distance(ag->npos, to_vec(goal));
            if (left < r.closest - stall_progress) {
                r.closest = left;
                r.stalled_frames = 0;
            } else {
                ++r.stalled_frames;
            }
            // A goal at the mesh's edge cannot be reached exactly: avoidance keeps agents off the
            // boundary. Within a radius and no longer closing in, the agent is there.
            const bool there = left <= std::max(a.stopping_distance, arrive_distance) ||
                               (left <= std::max(a.stopping_distance, a.radius) && r.stalled_frames >= stall_frames);
            if (there && std::fabs(ag->npos[1] - goal[1]) < std::max(a.height, 0.1f)) {
                crowd.resetMoveTarget(r.crowd_index);
                dtVset(ag->vel, 0, 0, 0);
                dtVset(ag->nvel, 0, 0, 0);
                a.transition(NavAgent::Event::reached);
            }
        }
        r.velocity = to_vec(ag->vel);
        Transform& t = a.transform();
        t.set_position(to_vec(ag->npos));
        r.written = t.position();
        Impl::turn(a, r.velocity, dt);
    }
}

}  // namespace rb
