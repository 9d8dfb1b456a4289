#pragma once
// Weak references between scene objects. Every entity and component owns a slot in one
// process-wide handle table; removing the object bumps the slot's generation, so a Ref to it
// reads null from then on, whichever scene or game made it.

#include <cstddef>
#include <cstdint>

namespace rb {

struct Handle {
    std::uint32_t slot = 0;
    std::uint32_t generation = 0;  // 0 never names a live object
    friend bool operator==(Handle, Handle) = default;
};

// Base of everything a Ref can name. Not copyable: a copy would share the handle.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Handle handle() const { return handle_; }
    // The live object behind a handle, or nullptr once it was removed.
    static Object* resolve(Handle handle);

private:
    Handle handle_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : handle_(object ? object->handle() : Handle{}) {}

    T* get() const { return static_cast<T*>(Object::resolve(handle_)); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const Ref& other) const { return get() == other.get(); }
    Handle handle() const { return handle_; }

private:
    Handle handle_;
};

}  // namespace rb
