#pragma once
// Identity and lifetime of engine objects: every object carries a shared "life" token, and a Ref<T>
// holds that token, so a reference reads as empty once its target has been destroyed.
#include <cstdint>
#include <memory>
#include <string>

namespace tq {

class Object;

struct Life {
    Object* object = nullptr;  // cleared when the object is destroyed
};

class Object {
public:
    Object();
    Object(const Object&);             // a copy is a new object with a fresh identity
    Object& operator=(const Object&);  // keeps this object's identity
    virtual ~Object();

    const std::shared_ptr<Life>& LifeToken() const { return life_; }
    bool IsAlive() const { return life_->object != nullptr; }
    // A number that names this object for its whole life and is never reused in the process (a
    // copy is a new object with a number of its own), so front ends can key what they show by it.
    std::uint64_t InstanceId() const { return id_; }
    // Marks the object destroyed for every handle; called by the engine at the real destruction.
    void Kill() { life_->object = nullptr; }

private:
    std::shared_ptr<Life> life_;
    std::uint64_t id_;
};

// A handle to an object or component: empty when unset or when its target has been destroyed.
class RefBase {
public:
    RefBase() = default;
    explicit RefBase(const Object* o) {
        if (o != nullptr) life_ = o->LifeToken();
    }
    Object* GetObject() const { return life_ ? life_->object : nullptr; }
    explicit operator bool() const { return GetObject() != nullptr; }
    void Reset() { life_.reset(); }
    void SetObject(const Object* o) { life_ = o != nullptr ? o->LifeToken() : nullptr; }
    bool operator==(const RefBase& other) const { return GetObject() == other.GetObject(); }

private:
    std::shared_ptr<Life> life_;
};

template <typename T>
class Ref : public RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}  // NOLINT: null converts implicitly, as a reference field does
    Ref(const T* o) : RefBase(o) {}  // NOLINT: implicit, so a pointer assigns to a field
    template <typename U>
        requires std::is_base_of_v<T, U>
    Ref(const Ref<U>& other) : RefBase(other.get()) {}  // NOLINT

    T* get() const { return static_cast<T*>(GetObject()); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    using element_type = T;
};

}  // namespace tq
